#pragma once
// The one popup menu that can be open; its record, rows and actions are pure
// values of model/menu.h.
#include "wm/model/menu.h"
