#pragma once
// Which optional extensions the server offers in a usable form.
#include "x/conn.h"

namespace halvane::x {

struct ExtensionSupport {
    bool randr = false;
    bool xkb = false;
    bool shape = false;
    bool operator==(const ExtensionSupport&) const = default;
};

// Negotiates RANDR 1.5, XKEYBOARD 1.0 and SHAPE one after the other, logging
// one line per extension. Never fails: an unusable extension is false.
ExtensionSupport probe_extensions(Conn& conn);

}  // namespace halvane::x
