// Building the state and taking the screen over.
#include <algorithm>

#include "config/files.h"
#include "ewmh.h"
#include "log.h"
#include "profile.h"
#include "wm/model/adoption.h"
#include "wm/signals.h"
#include "wm/spawn.h"
#include "wm/wm.h"
#include "x/resources.h"
#include "x/xcb_conn.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm";
// Read whole: in 32-bit units, far more than the record holds.
constexpr uint32_t HANDOVER_LENGTH = 1 << 16;
// FocusChange: a focus another client moves onto the root, PointerRoot or
// None goes back.
constexpr uint32_t ROOT_EVENT_MASK = x::mask::BUTTON_PRESS | x::mask::STRUCTURE_NOTIFY | x::mask::SUBSTRUCTURE_NOTIFY |
                                     x::mask::SUBSTRUCTURE_REDIRECT | x::mask::FOCUS_CHANGE;
}  // namespace

Wm::Wm(std::unique_ptr<x::Conn> connection, render::Renderer r)
    : conn(std::move(connection)), renderer(std::move(r)) {}

Wm::~Wm() { conn.reset(); }

Result<std::unique_ptr<Wm>> Wm::create(config::LastGood last_good) {
    auto conn = x::XcbConn::connect();
    if (!conn) return fail(conn.error());
    return create_with(std::move(*conn), std::move(last_good));
}

Result<std::unique_ptr<Wm>> Wm::create_with(std::unique_ptr<x::Conn> connection, config::LastGood last_good) {
    auto wm = std::make_unique<Wm>(std::move(connection), render::Renderer::create());
    wm->config_last_good = std::move(last_good);
    x::Conn& c = *wm->conn;

    const x::Screen& screen = c.screen();
    wm->root = screen.root;
    wm->depth = screen.root_depth;
    wm->root_visual = screen.root_visual;
    wm->screen_index = static_cast<size_t>(c.default_screen());

    auto cookie = x::Atoms::create(c);
    if (!cookie) return fail(cookie.error());
    auto atoms = cookie->reply();
    if (!atoms) return fail(atoms.error());
    wm->atoms = *atoms;

    wm->extensions = x::probe_extensions(c);

    std::optional<std::string> resources = x::resource_manager_text(c, wm->root);
    wm->config = config::Config::load(config::config_dir(), resources, &wm->config_last_good);

    if (auto r = read_keymap(*wm); !r) return fail(r.error());
    store_bindings(*wm);

    // Every set starts on its first desktop, only the primary set present.
    wm->normalise_desktop_sets();
    return wm;
}

Result<Window> create_own_window(Wm& wm, uint32_t background, uint32_t event_mask) {
    auto id = wm.conn->generate_id();
    if (!id) return fail(id.error());
    x::CreateWindowArgs a;
    a.id = *id;
    a.parent = wm.root;
    a.window_class = x::WindowClass::InputOutput;
    a.visual = wm.root_visual;
    a.attributes.background_pixel = background;
    a.attributes.override_redirect = true;
    // A focus another client moves onto it goes back.
    a.attributes.event_mask = event_mask | x::mask::FOCUS_CHANGE;
    if (auto r = wm.conn->create_window(a); !r) return fail(r.error());
    return *id;
}

Result<void> Wm::create_focus_park() {
    // Mapped off the screen: a window that is not shown cannot take the keys.
    auto park = conn->create_offscreen_window(root, x::WindowClass::InputOnly, x::NONE,
                                              x::mask::PROPERTY_CHANGE | x::mask::FOCUS_CHANGE);
    if (!park) return fail(park.error());
    focus_park = *park;
    // Under everything: it covers nothing, and lands over no client's window.
    x::WindowChanges under;
    under.sibling = stack_floor;
    under.stack_mode = x::stack_mode::BELOW;
    if (auto r = conn->configure_window(focus_park, under); !r) return r;
    return conn->map_window(focus_park);
}

Result<void> Wm::setup(bool replace) {
    x::Conn& c = *conn;
    auto previous = acquire_selection(*this, replace);
    if (!previous) return fail(previous.error());

    x::WindowAttributes redirect;
    redirect.event_mask = ROOT_EVENT_MASK;
    if (auto r = take_redirect(*this, *previous, redirect); !r) return r;
    // Windows are framed from here on: a signal to end hands them back.
    stop_signals = std::make_unique<StopSignals>();
    if (auto r = create_stack_marks(); !r) return r;
    if (auto r = create_focus_park(); !r) return r;

    log::debug(TARGET, "extensions: randr={} xkb={}; atoms interned (_NET_SUPPORTED=0x{:x})", extensions.randr,
               extensions.xkb, atoms.NET_SUPPORTED);

    // What the instance before us left for us, and the check window the
    // root names: asked before ours replaces it. The record is read once.
    auto had_check = c.get_property_request(root, atoms.NET_SUPPORTING_WM_CHECK, x::atom::WINDOW, 0, 1, false);
    if (!had_check) return fail(Error(had_check.error()));
    auto handed = c.get_property_request(root, atoms.HALVANE_HANDOVER, atoms.UTF8_STRING, 0, HANDOVER_LENGTH, true);
    if (!handed) return fail(Error(handed.error()));
    auto had_supported = c.get_property_request(root, atoms.NET_SUPPORTED, x::atom::ATOM, 0, 1024, false);
    if (!had_supported) return fail(Error(had_supported.error()));
    // Announced before the root is painted: the first paint of a whole
    // screen can keep the server busy for a long while (a virtual frame
    // buffer touches its memory for the first time), and sessions wait for
    // the check window before they start their programs.
    auto check = ewmh::setup_check_window(c, atoms, root, root_visual);
    if (!check) return fail(check.error());
    check_window = *check;

    // The desktop a manager before us showed, asked before it is written
    // over: the active set shows it again once the sets are known.
    auto had_desktop = c.get_property_request(root, atoms.NET_CURRENT_DESKTOP, x::atom::ANY, 0, 1, false);
    if (!had_desktop) return fail(Error(had_desktop.error()));
    published_desktop_count = config.usable_desktops(desktop_facts(set_present));
    if (auto r = ewmh::set_desktops(c, atoms, root, published_desktop_count, published_current_desktop()); !r)
        return r;
    if (auto r = ewmh::set_desktop_names(c, atoms, root, config.desktops.names); !r) return r;
    // Empty until a window is managed, but present: pagers and panels take
    // an absent list for a manager without EWMH support. The window a
    // manager before us named active is in none of them until adopted: it
    // is named no more, and asked first, for adoption to give it the focus
    // back.
    auto had_active = c.get_property_request(root, atoms.NET_ACTIVE_WINDOW, x::atom::ANY, 0, 1, false);
    if (!had_active) return fail(Error(had_active.error()));
    if (auto r = ewmh::set_active_window(c, atoms, root, std::nullopt); !r) return r;
    if (auto r = ewmh::set_client_lists(c, atoms, root, {}, {}); !r) return r;
    if (auto r = c.flush(); !r) return r;

    cursors = Cursors::load(c, static_cast<int>(screen_index));
    x::WindowAttributes look;
    look.background_pixel = config.desktop_color;
    look.cursor = cursors.left_ptr;
    if (auto r = c.change_window_attributes(root, look); !r) return r;
    if (auto r = c.clear_area(false, root, 0, 0, 0, 0); !r) return r;

    auto gc_id = c.generate_id();
    if (!gc_id) return fail(gc_id.error());
    if (auto r = c.create_gc(*gc_id, root, {}); !r) return r;
    gc = *gc_id;

    if (auto r = refresh_monitors(); !r) return r;
    // The last instance's own record while the root still names its check
    // window (no other manager ran since): every set shows again what it
    // showed. Otherwise the desktop a manager before us showed.
    Handover handover;
    if (auto h = c.get_property_reply(*handed); h && h->format == x::format::CARD8)
        handover = parse_handover(std::string_view(reinterpret_cast<const char*>(h->value.data()), h->value.size()));
    std::optional<Window> root_check;
    if (auto v = c.get_property_reply(*had_check); v && !v->values32().empty()) root_check = v->values32()[0];
    std::vector<uint32_t> root_supported;
    if (auto v = c.get_property_reply(*had_supported)) root_supported = v->values32();
    // Its desktop numbers, the windows' own too, are of the layout it
    // wrote, which differs from this one when the counts were edited.
    LeftBy left;
    left.own = left_by_this(handover, root_check, root_supported);
    if (left.own) {
        left.numbered_in = numbered_otherwise(handover, config.desktops);
        restore_shown_desktops(handover, config.desktops, set_present, set_desktops, active_set);
        if (auto r = publish_current_desktop(); !r) return r;
    }
    // An instance that ended without handing over (quit, or killed) left
    // only the record of its start: what it showed is read as another's is.
    if (!left.own || handover.set_desktops.empty())
        if (auto v = c.get_property_reply(*had_desktop); v && v->format == x::format::CARD32) {
            // Also one past this layout: what it left hidden is read by it.
            if (!left.own && !v->values32().empty()) left.shown = v->values32()[0];
            if (auto d = restored_current_desktop(v->values32(), config.desktops.count)) {
                active_set = set_of_desktop(*d);
                set_desktops[active_set] = *d;
                if (auto r = publish_current_desktop(); !r) return r;
            }
        }
    // Whoever takes the screen after this instance knows it was this one's,
    // however it ends; a hand-over replaces the record with a whole one.
    const Handover at_start{check_window, {}, std::nullopt, std::nullopt, list_digest(ewmh::supported_atoms(atoms))};
    if (auto r = c.change_property8(x::PropMode::Replace, root, atoms.HALVANE_HANDOVER, atoms.UTF8_STRING,
                                    format_handover(at_start));
        !r)
        return r;
    if (extensions.randr) {
        constexpr uint16_t changes =
            x::randr_notify::SCREEN_CHANGE | x::randr_notify::CRTC_CHANGE | x::randr_notify::OUTPUT_CHANGE;
        if (auto r = c.randr_select_input(root, changes); !r) return r;
    }

    if (auto r = create_slits(); !r) return r;
    if (config.pager) {
        if (auto r = create_pager_windows(); !r) return r;
    }
    if (auto r = redraw_pager(); !r) return r;

    auto menu_id = create_own_window(*this, 0x1a1a1a, x::mask::EXPOSURE);
    if (!menu_id) return fail(menu_id.error());
    menu_window = *menu_id;
    if (auto r = place_surface(menu_window, true); !r) return r;

    if (auto r = create_banner_window(); !r) return r;
    if (auto r = create_size_readout(); !r) return r;
    if (auto r = grab_keys(); !r) return r;
    if (auto r = grab_mouse_bindings(); !r) return r;
    if (extensions.xkb) {
        if (auto r = c.xkb_select_keyboard_changes(); !r) return r;
        // A held chord leader must be told from one pressed again.
        if (auto r = c.xkb_detect_key_repeats(); !r) return r;
    }
    if (auto r = c.flush(); !r) return r;

    if (auto r = adopt_existing_windows(*had_active, left); !r) return r;
    // Nothing adopted took the keys: they go where they reach nobody, now,
    // not once the first event comes.
    if (!focused && !focus.asked) {
        if (auto r = focus_none(); !r) return r;
        if (auto r = settle_focus(); !r) return r;
    }
    (void)apply_root_background(std::nullopt);
    if (auto r = rescan_struts(); !r) return r;
    run_startup_script(restarted);

    auto shown = show_config_warnings();
    // What was read while setting up answers for then: a panel a session
    // starts beside the manager may set its strut before the first events
    // come, and they must read it afresh.
    conn->end_read_ahead();
    return shown;
}

}  // namespace halvane::wm
