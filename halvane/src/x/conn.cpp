#include "x/conn.h"

#include <cstring>

#include <fmt/format.h>

namespace halvane::x {

std::vector<uint32_t> PropertyReply::values32() const {
    std::vector<uint32_t> out;
    if (format != format::CARD32) return out;
    out.resize(value.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), value.data(), out.size() * 4);
    return out;
}

size_t PropertyReply::items() const {
    switch (format) {
        case format::CARD8: return value.size();
        case format::CARD16: return value.size() / 2;
        case format::CARD32: return value.size() / 4;
        default: return 0;
    }
}

Reply<Atom> Conn::intern_atom(std::string_view name, bool only_if_exists) {
    auto c = intern_atom_request(name, only_if_exists);
    if (!c) return std::unexpected(c.error());
    return intern_atom_reply(*c);
}

Result<Window> Conn::create_offscreen_window(Window parent, WindowClass window_class, Visual visual,
                                             std::optional<uint32_t> event_mask) {
    auto id = generate_id();
    if (!id) return fail(id.error());
    CreateWindowArgs args;
    args.id = *id;
    args.parent = parent;
    args.x = -1;
    args.y = -1;
    args.width = 1;
    args.height = 1;
    args.border_width = 0;
    args.window_class = window_class;
    args.visual = visual;
    args.attributes.override_redirect = true;
    args.attributes.event_mask = event_mask;
    if (auto r = create_window(args); !r) return fail(r.error());
    return *id;
}

Result<void> Conn::change_property32(PropMode mode, Window w, Atom property, Atom type,
                                     std::span<const uint32_t> values) {
    return change_property(mode, w, property, type, format::CARD32,
                           std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(values.data()),
                                                    values.size() * 4));
}

Result<void> Conn::change_property8(PropMode mode, Window w, Atom property, Atom type, std::string_view bytes) {
    return change_property(mode, w, property, type, format::CARD8,
                           std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

constexpr std::string_view ERROR_NAMES[] = {
    "Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom", "BadCursor", "BadFont",
    "BadMatch", "BadDrawable", "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice", "BadName",
    "BadLength", "BadImplementation",
};

// Core request names by major opcode (1..127).
constexpr std::string_view REQUEST_NAMES[] = {
    "", "CreateWindow", "ChangeWindowAttributes", "GetWindowAttributes", "DestroyWindow",
    "DestroySubwindows", "ChangeSaveSet", "ReparentWindow", "MapWindow", "MapSubwindows", "UnmapWindow",
    "UnmapSubwindows", "ConfigureWindow", "CirculateWindow", "GetGeometry", "QueryTree", "InternAtom",
    "GetAtomName", "ChangeProperty", "DeleteProperty", "GetProperty", "ListProperties", "SetSelectionOwner",
    "GetSelectionOwner", "ConvertSelection", "SendEvent", "GrabPointer", "UngrabPointer", "GrabButton",
    "UngrabButton", "ChangeActivePointerGrab", "GrabKeyboard", "UngrabKeyboard", "GrabKey", "UngrabKey",
    "AllowEvents", "GrabServer", "UngrabServer", "QueryPointer", "GetMotionEvents", "TranslateCoordinates",
    "WarpPointer", "SetInputFocus", "GetInputFocus", "QueryKeymap", "OpenFont", "CloseFont", "QueryFont",
    "QueryTextExtents", "ListFonts", "ListFontsWithInfo", "SetFontPath", "GetFontPath", "CreatePixmap",
    "FreePixmap", "CreateGC", "ChangeGC", "CopyGC", "SetDashes", "SetClipRectangles", "FreeGC", "ClearArea",
    "CopyArea", "CopyPlane", "PolyPoint", "PolyLine", "PolySegment", "PolyRectangle", "PolyArc", "FillPoly",
    "PolyFillRectangle", "PolyFillArc", "PutImage", "GetImage", "PolyText8", "PolyText16", "ImageText8",
    "ImageText16", "CreateColormap", "FreeColormap", "CopyColormapAndFree", "InstallColormap",
    "UninstallColormap", "ListInstalledColormaps", "AllocColor", "AllocNamedColor", "AllocColorCells",
    "AllocColorPlanes", "FreeColors", "StoreColors", "StoreNamedColor", "QueryColors", "LookupColor",
    "CreateCursor", "CreateGlyphCursor", "FreeCursor", "RecolorCursor", "QueryBestSize", "QueryExtension",
    "ListExtensions", "ChangeKeyboardMapping", "GetKeyboardMapping", "ChangeKeyboardControl",
    "GetKeyboardControl", "Bell", "ChangePointerControl", "GetPointerControl", "SetScreenSaver",
    "GetScreenSaver", "ChangeHosts", "ListHosts", "SetAccessControl", "SetCloseDownMode", "KillClient",
    "RotateProperties", "ForceScreenSaver", "SetPointerMapping", "GetPointerMapping", "SetModifierMapping",
    "GetModifierMapping",
};

}  // namespace

std::string ErrorEvent::describe() const {
    std::string kind = error_code < std::size(ERROR_NAMES) ? std::string(ERROR_NAMES[error_code])
                                                           : fmt::format("extension error {}", error_code);
    std::string request;
    if (!extension.empty()) request = fmt::format("{} request {}", extension, minor_opcode);
    else if (major_opcode < std::size(REQUEST_NAMES) && major_opcode > 0) request = std::string(REQUEST_NAMES[major_opcode]);
    else request = fmt::format("request {}", major_opcode);
    return fmt::format("{} (error code {}, sequence {}, bad value 0x{:x}, major opcode {}, minor opcode {}) in {}",
                       kind, error_code, sequence, bad_value, major_opcode, minor_opcode, request);
}

}  // namespace halvane::x
