#include "slicers.h"
