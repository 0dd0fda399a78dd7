#pragma once
// The X protocol's types and named values: resource ids, predefined atoms,
// event masks, modifier masks, and the numbers each request takes, so that no
// call site passes a bare protocol number.
#include <cstdint>

namespace halvane::x {

using Window = uint32_t;
using Atom = uint32_t;
using Pixmap = uint32_t;
using Drawable = uint32_t;
using Cursor = uint32_t;
using Gc = uint32_t;
using Colormap = uint32_t;
using Timestamp = uint32_t;
using Visual = uint32_t;
using Keycode = uint8_t;
using Keysym = uint32_t;

inline constexpr uint32_t NONE = 0;
inline constexpr Timestamp CURRENT_TIME = 0;
// The size in bits of a property's items.
namespace format {
inline constexpr uint8_t CARD8 = 8, CARD16 = 16, CARD32 = 32;
}

// Predefined atoms of the core protocol.
namespace atom {
inline constexpr Atom PRIMARY = 1, ATOM = 4, CARDINAL = 6, INTEGER = 19, PIXMAP = 20,
                      RESOURCE_MANAGER = 23, STRING = 31, WINDOW = 33, WM_CLASS = 67,
                      WM_CLIENT_MACHINE = 36, WM_HINTS = 35, WM_ICON_NAME = 37, WM_NAME = 39,
                      WM_NORMAL_HINTS = 40, WM_SIZE_HINTS = 41, WM_TRANSIENT_FOR = 68,
                      ANY = 0;
}

// Event selection masks; a window's mask is built from these flags.
namespace mask {
inline constexpr uint32_t NO_EVENT = 0, KEY_PRESS = 0x1, KEY_RELEASE = 0x2, BUTTON_PRESS = 0x4,
                          BUTTON_RELEASE = 0x8, ENTER_WINDOW = 0x10, LEAVE_WINDOW = 0x20,
                          POINTER_MOTION = 0x40, POINTER_MOTION_HINT = 0x80, BUTTON_MOTION = 0x2000,
                          KEYMAP_STATE = 0x4000, EXPOSURE = 0x8000, VISIBILITY_CHANGE = 0x10000,
                          STRUCTURE_NOTIFY = 0x20000, RESIZE_REDIRECT = 0x40000,
                          SUBSTRUCTURE_NOTIFY = 0x80000, SUBSTRUCTURE_REDIRECT = 0x100000,
                          FOCUS_CHANGE = 0x200000, PROPERTY_CHANGE = 0x400000;
}

// Modifier masks of key and button events and grabs.
namespace modmask {
inline constexpr uint16_t SHIFT = 0x1, LOCK = 0x2, CONTROL = 0x4, MOD1 = 0x8, MOD2 = 0x10,
                          MOD3 = 0x20, MOD4 = 0x40, MOD5 = 0x80, ANY = 0x8000;
// Buttons 1 to 5 held, in the state of an event or of QueryPointer.
inline constexpr uint16_t BUTTONS = 0x1F00;
}

// Pointer buttons of grabs and button events.
namespace button {
inline constexpr uint8_t ANY = 0, LEFT = 1, MIDDLE = 2, RIGHT = 3, WHEEL_UP = 4, WHEEL_DOWN = 5;
}

// A key code that stands for every key in a grab.
inline constexpr Keycode ANY_KEY = 0;

enum class PropMode : uint8_t { Replace = 0, Prepend = 1, Append = 2 };
enum class SaveSetMode : uint8_t { Insert = 0, Delete = 1 };
enum class GrabMode : uint8_t { Sync = 0, Async = 1 };
enum class WindowClass : uint16_t { CopyFromParent = 0, InputOutput = 1, InputOnly = 2 };

// Where the input focus goes when its window becomes unviewable.
enum class InputFocus : uint8_t { None = 0, PointerRoot = 1, Parent = 2 };

// AllowEvents modes: how a frozen device is released.
enum class Allow : uint8_t {
    AsyncPointer = 0,
    SyncPointer = 1,
    ReplayPointer = 2,
    AsyncKeyboard = 3,
    SyncKeyboard = 4,
    ReplayKeyboard = 5,
    AsyncBoth = 6,
    SyncBoth = 7,
};

// The map state of a GetWindowAttributes reply.
namespace map_state {
inline constexpr uint8_t UNMAPPED = 0, UNVIEWABLE = 1, VIEWABLE = 2;
}

// The value-mask bits of ConfigureWindow and of a ConfigureRequest event.
namespace config_window {
inline constexpr uint16_t X = 0x1, Y = 0x2, WIDTH = 0x4, HEIGHT = 0x8, BORDER_WIDTH = 0x10,
                          SIBLING = 0x20, STACK_MODE = 0x40;
}

// Stack modes of ConfigureWindow.
namespace stack_mode {
inline constexpr uint8_t ABOVE = 0, BELOW = 1, TOP_IF = 2, BOTTOM_IF = 3, OPPOSITE = 4;
}

// Which mapping a MappingNotify event reports changed.
namespace mapping {
inline constexpr uint8_t MODIFIER = 0, KEYBOARD = 1, POINTER = 2;
}

// Error codes of the core protocol the code tells apart.
namespace error_code {
inline constexpr uint8_t BAD_WINDOW = 3, BAD_DRAWABLE = 9;
}

// The state of a PropertyNotify event.
namespace property_state {
inline constexpr uint8_t NEW_VALUE = 0, DELETED = 1;
}

// FocusIn and FocusOut: how the focus moved relative to the window, and why.
namespace focus_detail {
inline constexpr uint8_t ANCESTOR = 0, VIRTUAL = 1, INFERIOR = 2, NONLINEAR = 3, NONLINEAR_VIRTUAL = 4, POINTER = 5,
                         POINTER_ROOT = 6, NONE = 7;
}
namespace focus_mode {
inline constexpr uint8_t NORMAL = 0, GRAB = 1, UNGRAB = 2, WHILE_GRABBED = 3;
}

// The status of a grab reply.
namespace grab_status {
inline constexpr uint8_t SUCCESS = 0, ALREADY_GRABBED = 1, INVALID_TIME = 2, NOT_VIEWABLE = 3, FROZEN = 4;
}

// RandR: the notifications a window selects, and an output's connection.
namespace randr_notify {
inline constexpr uint16_t SCREEN_CHANGE = 0x1, CRTC_CHANGE = 0x2, OUTPUT_CHANGE = 0x4, OUTPUT_PROPERTY = 0x8;
}
namespace randr_connection {
inline constexpr uint8_t CONNECTED = 0, DISCONNECTED = 1, UNKNOWN = 2;
}
// The status of a RandR request that reports one.
inline constexpr uint8_t RANDR_SUCCESS = 0;

// SHAPE: the operation and the shape a Mask request changes.
enum class ShapeOp : uint8_t { Set = 0, Union = 1, Intersect = 2, Subtract = 3, Invert = 4 };
enum class ShapeKind : uint8_t { Bounding = 0, Clip = 1, Input = 2 };

// XTEST FakeInput event types.
enum class FakeEvent : uint8_t { KeyPress = 2, KeyRelease = 3, ButtonPress = 4, ButtonRelease = 5, Motion = 6 };

}  // namespace halvane::x
