// An upward include listed as an exception.
#include "Files/High/High.h"
#include "Files/Low/Low.h"
