// Key combinations, key names and key codes.
#include "keys.h"
