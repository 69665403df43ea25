// A planted upward include, named from the unit's own folder.
#include "../High/High.h"
