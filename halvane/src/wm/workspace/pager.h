#pragma once
// The pager strips, one window per monitor set (records and rules in
// model/pager.h).
#include "wm/model/pager.h"
