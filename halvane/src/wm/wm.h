#pragma once
// The window manager's state: one record for the life of the process, passed
// by reference to every operation. Operations are methods; each module of
// wm/ implements its share of them in its own source file:
//   setup.cpp     Wm::create, Wm::setup and the steps only set-up uses
//   selection.cpp taking the manager selection over (timestamp, waiting)
//   run.cpp       Wm::run, the event loop
//   events.cpp    Wm::handle_event: one handler method per event kind
//   input.cpp, lock.cpp, slits.cpp, banner.cpp, menu.cpp: interaction
//   workspace.cpp desktops, monitor sets, pager, root background
//   clients.cpp   the client record's property readers and lookups
//   manage.cpp    managing and unmanaging windows
//   group.cpp     groups, frames, title bars, rounded corners, tab moves
//   clientlist_publish.cpp  _NET_CLIENT_LIST and _NET_WM_STATE
//   focus.cpp, desktops.cpp  focus, attention and desktops of groups
//   struts.cpp    struts and the work area; adopt.cpp  adoption at start-up
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "config/config.h"
#include "keys/keys.h"
#include "monitor.h"
#include "render/renderer.h"
#include "wm/client.h"
#include "wm/clientlist.h"
#include "wm/cursors.h"
#include "wm/geometry.h"
#include "wm/group.h"
#include "wm/input.h"
#include "wm/lock.h"
#include "wm/menu.h"
#include "wm/slits.h"
#include "wm/struts.h"
#include "wm/workspace.h"
#include "x/atoms.h"
#include "x/conn.h"
#include "x/extensions.h"

namespace halvane::wm {

using x::Window;

struct Wm {
    Wm(std::unique_ptr<x::Conn> connection, render::Renderer r);
    // Closes the connection before anything else is released, so the server
    // hands every framed client back through the save-set at once.
    ~Wm();
    Wm(const Wm&) = delete;
    Wm& operator=(const Wm&) = delete;

    // ---- Owned fields.
    std::unique_ptr<x::Conn> conn;
    std::unordered_map<Window, Client> clients;
    std::map<GroupId, Group> groups;
    // Frame window -> its group, kept with `groups` (insert_group and
    // erase_group), so events on a frame find it without a walk.
    std::unordered_map<Window, GroupId> frames;
    config::Config config;
    std::vector<monitor::Monitor> monitors;
    std::vector<Slit> slits;
    std::map<Window, size_t> dockapp_slits;
    std::set<Window> expected_dockapp_unmaps;
    std::vector<uint64_t> set_desktops;  // current desktop per monitor set, 0 = primary
    std::vector<bool> set_present;
    std::vector<GroupId> cycle_list;
    std::vector<PagerWindow> pager_windows;
    std::optional<Menu> menu;
    std::optional<std::string> banner_text;
    std::optional<std::string> readout_text;
    std::vector<Strut> struts;
    std::set<Window> strut_owners;
    std::set<Window> pending_pings;
    std::vector<GroupId> show_desktop_groups;
    std::optional<WindowLock> lock;
    std::map<std::string, x::Pixmap> background_pixmaps;
    std::optional<std::string> background_key;
    halvane::keys::Keymap keymap;
    std::map<KeyCombo, Action> keys;
    std::map<uint8_t, Action> chords;
    std::optional<std::string> notice;
    render::Renderer renderer;

    // ---- Plain fields.
    Window root = 0;
    size_t screen_index = 0;
    uint8_t depth = 0;
    x::Visual root_visual = 0;
    x::Atoms atoms;
    x::ExtensionSupport extensions;
    Cursors cursors;
    x::Gc gc = 0;
    Window check_window = 0;
    Window selection_window = 0;
    x::Atom selection_atom = 0;
    Window menu_window = 0;
    Window banner_window = 0;
    Window readout_window = 0;
    uint32_t published_desktop_count = 0;
    size_t active_set = 0;
    GroupId next_group_id = 1;
    uint16_t cascade_count = 0;
    std::optional<Window> focused;
    std::optional<Window> prev_focus;
    size_t cycle_pos = 0;
    bool cycle_on_monitor = false;
    bool showing_desktop = false;
    std::optional<std::pair<Window, x::Timestamp>> last_titlebar_click;
    SlitFocus slit_focus;
    UniversalArgument argument;
    InputMode input_mode = InputMode::Idle;
    std::optional<KeyCombo> chord_leader;
    std::optional<KeyCombo> argument_key;
    std::optional<Drag> drag;
    bool running = true;
    bool restart = false;

    // ---- Start and run.
    // Connects to the display named by DISPLAY and builds the state; nothing on
    // the screen is touched yet.
    static Result<std::unique_ptr<Wm>> create();
    // The same over a given connection (tests hand in a fake).
    static Result<std::unique_ptr<Wm>> create_with(std::unique_ptr<x::Conn> conn);
    // Takes the screen over: manager selection, redirection, EWMH, own windows,
    // adoption, startup script, pending banner.
    Result<void> setup(bool replace);
    // The event loop; returns the restart flag when the loop ends normally.
    Result<bool> run();

    // ---- Manager selection (selection.cpp).
    // Owns WM_S<screen> and announces it; with `replace` it takes it over and
    // waits for the previous owner to go.
    Result<void> acquire_selection(bool replace);
    Result<x::Timestamp> server_timestamp(Window w);
    void wait_for_previous_wm(Window old);

    // ---- Event dispatch (events.cpp). handle_event calls one handler per kind.
    Result<void> handle_event(const x::Event& ev);
    Result<void> on_error(const x::ErrorEvent& ev);
    Result<void> on_button_press(const x::InputEvent& ev);
    Result<void> on_button_release(const x::InputEvent& ev);
    Result<void> on_key_press(const x::InputEvent& ev);
    Result<void> on_motion(const x::InputEvent& ev);
    Result<void> on_client_message(const x::ClientMessageEvent& ev);
    Result<void> on_configure_notify(const x::ConfigureNotifyEvent& ev);
    Result<void> on_configure_request(const x::ConfigureRequestEvent& ev);
    Result<void> on_destroy_notify(const x::DestroyNotifyEvent& ev);
    Result<void> on_enter_notify(const x::CrossingEvent& ev);
    Result<void> on_expose(const x::ExposeEvent& ev);
    Result<void> on_map_notify(const x::MapNotifyEvent& ev);
    Result<void> on_map_request(const x::MapRequestEvent& ev);
    Result<void> on_property_notify(const x::PropertyNotifyEvent& ev);
    Result<void> on_selection_clear(const x::SelectionClearEvent& ev);
    Result<void> on_unmap_notify(const x::UnmapNotifyEvent& ev);
    Result<void> on_randr(const x::RandrEvent& ev);

    // ---- Interaction (input.cpp, lock.cpp, slits.cpp, banner.cpp, menu.cpp).
    Result<void> grab_keys();
    Result<void> grab_window_buttons(Window w);
    Result<void> execute_action(const Action& action);
    Result<bool> lock_refuses(std::string_view label);
    bool lock_permits_group(GroupId group) const;
    bool lock_permits_client(Window w) const;
    bool is_lock_shield(Window w) const;
    Result<void> create_slits();
    Result<void> create_banner_window();
    Result<void> create_size_readout();
    Result<void> show_banner(std::string_view text);
    Result<bool> hide_banner();
    Result<void> draw_banner();
    Result<void> draw_size_readout();
    Result<void> redraw_menu();

    // ---- Desktops and monitors (workspace.cpp).
    Result<void> refresh_monitors();
    uint32_t published_current_desktop() const;
    // What the published desktop count depends on: present sets, occupied desktops.
    config::DesktopFacts desktop_facts() const;
    Result<void> create_pager_windows();
    Result<void> redraw_pager();
    Result<void> apply_root_background(std::optional<uint32_t> desktop);

    // ---- Clients and their properties (clients.cpp).
    std::optional<std::string> get_text_property(Window w, x::Atom property);
    std::optional<std::vector<uint32_t>> get_property_u32_list(Window w, x::Atom property, uint32_t max);
    std::string window_title(Window w);
    std::optional<Icon> read_net_wm_icon(Window w);
    std::optional<GroupId> group_id_of(Window w) const;
    Group* group_of_window(Window w);
    std::optional<GroupId> group_of_frame(Window frame) const;
    // The client a window stands for: itself, or a frame's active tab.
    std::optional<Window> managed_client_of(Window w) const;

    // ---- Managing and unmanaging (manage.cpp).
    Result<void> manage_window(Window w);
    Result<void> unmanage(Window w, bool still_exists);
    std::pair<int16_t, int16_t> place_new_window(uint16_t w, uint16_t h);
    bool is_normal_window(Window w);
    config::Decor new_window_decor(Window w);

    // ---- Groups, frames and title bars (group.cpp).
    FrameStyle frame_style() const;
    Insets insets_of(config::Decor decor) const;
    Result<Window> create_frame_window(int16_t x, int16_t y, uint16_t w, uint16_t h, bool with_cursor);
    Result<GroupId> create_group_frame(Window w, int16_t x, int16_t y, uint16_t cw, uint16_t ch, uint32_t desktop);
    void insert_group(GroupId id, Group g);
    void erase_group(GroupId id);
    std::optional<Window> active_window_of_group(GroupId id) const;
    std::vector<x::Atom> allowed_actions(Window w);
    Result<void> publish_frame_extents(GroupId id);
    Result<void> publish_group_properties(GroupId id);
    Result<void> send_synthetic_configure(GroupId id);
    Result<void> redraw_group_frame(Window member);
    Result<void> shape_frame_corners(GroupId id);
    Result<void> clear_frame_shape(GroupId id);
    Result<void> select_tab(GroupId id, size_t index);
    Result<void> merge_window_into(Window a, Window b);

    // ---- Client lists and window state (clientlist_publish.cpp).
    ListingFacts listing_facts(std::vector<DesktopRange>& blocks) const;
    bool listed_in_client_list(Window w, const Client& c) const;
    Result<void> write_client_list();
    Result<void> write_net_wm_state(GroupId id);

    // ---- Focus and attention (focus.cpp).
    Result<void> paint_frame(Window frame, uint32_t colour);
    Result<void> focus_window(Window w);
    Result<void> focus_none();
    Result<void> focus_fallback();
    Result<void> set_demands_attention(GroupId id, bool on);
    Result<void> update_urgency(GroupId id);

    // ---- Desktops of groups (desktops.cpp).
    size_t set_of_desktop(uint64_t d) const;
    bool desktop_is_shown(uint32_t d) const;
    size_t monitor_set_at(int16_t x, int16_t y) const;
    Result<void> publish_desktop_count();
    Result<void> move_group_to_desktop(Window w, uint32_t d);

    // ---- Struts and the work area (struts.cpp).
    Extent strut_extent() const;
    void read_struts(Window w, int32_t width, int32_t height, std::vector<Strut>& out);
    void shrink_to_free_area(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    std::vector<MonitorArea> monitor_areas() const;
    Rect monitor_at_pointer();
    Rect work_area_at(int16_t x, int16_t y) const;
    const monitor::Monitor* monitor_at_point(int16_t x, int16_t y) const;
    // Dock applications while there are no slits to hold them (slits.cpp).
    Result<void> swallow_dockapp(Window w, bool has_icon_window, Window icon_window);
    Result<void> remove_dockapp(Window w);

    // ---- Struts and adoption (struts.cpp, adopt.cpp).
    Result<void> rescan_struts();
    Result<void> adopt_existing_windows();
};

}  // namespace halvane::wm
