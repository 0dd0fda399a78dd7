/*
 * Asks the server for three optional extensions in a fixed order: RANDR, then XKB, then SHAPE.
 * Each probe is independent, so a failed probe never stops the ones after it. A flag is set only
 * when a reply arrives and, for XKB, only when that reply also reports the version as supported. A
 * NotSent failure is logged as the extension being unavailable. Any other failure is logged as a
 * failed negotiation.
 */
#include "x/extensions.h"

#include "log.h"

namespace halvane::x {

namespace {
constexpr std::string_view TARGET = "halvane::x";
}

ExtensionSupport probe_extensions(Conn& conn) {
    ExtensionSupport s;

    // A NotSent failure means the query never reached the server, so it is reported as absent.
    // Other failure kinds mean the request went out but no usable reply came back.
    if (auto r = conn.randr_query_version(1, 5)) {
        log::info(TARGET, "RANDR {}.{} negotiated", r->major, r->minor);
        s.randr = true;
    } else if (r.error().kind == Failure::Kind::NotSent) {
        log::warn(TARGET, "RANDR unavailable, falling back to single-monitor: {}", r.error().message);
    } else {
        log::warn(TARGET, "RANDR present but version negotiation failed: {}", r.error().message);
    }

    if (auto r = conn.xkb_use_extension(1, 0)) {
        // A successful XKB reply can still refuse the requested version. In that case xkb stays
        // false, just as it would after an error.
        if (r->supported) {
            log::info(TARGET, "XKB {}.{} negotiated", r->server_major, r->server_minor);
            s.xkb = true;
        } else {
            log::warn(TARGET, "XKB present but server version {}.{} unsupported; using basic keycodes",
                      r->server_major, r->server_minor);
        }
    } else if (r.error().kind == Failure::Kind::NotSent) {
        log::warn(TARGET, "XKB unavailable, using basic keycodes: {}", r.error().message);
    } else {
        log::warn(TARGET, "XKB present but UseExtension failed: {}", r.error().message);
    }

    if (auto r = conn.shape_query_version()) {
        log::info(TARGET, "SHAPE {}.{} negotiated", r->major, r->minor);
        s.shape = true;
    } else if (r.error().kind == Failure::Kind::NotSent) {
        log::warn(TARGET, "SHAPE unavailable, rounded corners disabled: {}", r.error().message);
    } else {
        log::warn(TARGET, "SHAPE present but version query failed: {}", r.error().message);
    }
    return s;
}

}  // namespace halvane::x
