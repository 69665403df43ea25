// A planted upward include, named from the runner folder.
#include <vector>
#include "Files/Low/Low.h"
#include "Files/High/High.h"
