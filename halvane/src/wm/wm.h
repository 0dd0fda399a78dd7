#pragma once
// The window manager's state: one record for the life of the process, passed
// by reference to every operation. Operations are methods, declared below in
// one section per concern, each naming the file that implements it.
//
// Where code goes:
//   wm/model/   pure rules: plain values in and out, no X, no Wm (enforced by
//               the model_is_pure test). A concern's rules sit in the model
//               file of the same stem as its X-facing file (model/struts.h
//               beside struts.cpp, model/tabs.h beside group/tabs.cpp). A rule
//               named with a module prefix lives in that namespace
//               (group::remove_member, and later workspace::, input::,
//               menu::, slits::, lock::, banner::).
//   wm/*.cpp    the core: start-up, the event loop, managing and unmanaging,
//               client messages, focus, stacking, window states, geometry,
//               struts, client lists, reconfigure, cycling.
//   wm/group/ wm/workspace/ wm/input/ wm/menu/ wm/slits/
//               the X-facing code of each module: change the model with the
//               rules of model/, then send the requests.
//   events.cpp  only the dispatch: each event kind calls its handle_* method,
//               which lives in the file of its concern.
// Methods here are the window manager's operations; helpers shared by several
// files are free functions at the end; a file's own helpers stay in its file.
// Files marked "(to come)" are where the open work lands.
#include <array>
#include <chrono>
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "action.h"
#include "common/result.h"
#include "config/config.h"
#include "keys/keys.h"
#include "monitor.h"
#include "render/renderer.h"
#include "wm/client.h"
#include "wm/cursors.h"
#include "wm/group/group.h"
#include "wm/input/input.h"
#include "wm/input/lock.h"
#include "wm/menu/menu.h"
#include "wm/model/adoption.h"
#include "wm/model/clientlist.h"
#include "wm/model/desktops.h"
#include "wm/model/destroyed.h"
#include "wm/model/focus.h"
#include "wm/model/geometry.h"
#include "wm/model/monitors.h"
#include "wm/model/stacking.h"
#include "wm/model/states.h"
#include "wm/model/struts.h"
#include "wm/slits/slits.h"
#include "wm/model/background.h"
#include "wm/workspace/pager.h"
#include "x/atoms.h"
#include "x/conn.h"
#include "x/extensions.h"

namespace halvane::wm {

using x::Window;
class StopSignals;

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
    // Frame window -> its group, kept with `groups` (new_group and
    // erase_group), so events on a frame find it without a walk.
    std::unordered_map<Window, GroupId> frames;
    config::Config config;
    // Each configuration file's last good record, for a reload that meets a typo.
    config::LastGood config_last_good;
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
    std::vector<Strut> struts;  // every owner's, in window order
    std::map<Window, std::vector<Strut>> strut_owners;
    // Frames a monitor change carried off an output that went, each at the
    // place the manager gave them: a panel lays itself out again after such
    // a change, often after the carry and at times only after a further
    // change, and a frame still there is kept clear of it until the user
    // presses a key or a button.
    std::map<GroupId, Rect> carried_places;
    // The screen taken over: the windows adopted, or shown by the manager
    // before and taken down as it left, and the ones that had the keys
    // before. A program may take such a window down and map it again as it
    // changes frames (Tk does so with a dialog when its main window is
    // reparented), at times only after this manager looked at the screen:
    // until the user presses a key or a button, such a window mapped again
    // takes the keys only if it had them.
    struct TakenOver {
        std::set<Window> adopted;
        // Of those, the ones a manager placed: mapped again, each keeps its
        // place, as if adopted.
        std::set<Window> placed;
        std::vector<Window> had_keys;
    } taken_over;
    std::set<Window> pending_pings;
    std::vector<GroupId> show_desktop_groups;
    // The window focused when show-desktop went on: it has the focus back after.
    std::optional<Window> show_desktop_focus;
    std::optional<WindowLock> lock;
    std::map<std::string, x::Pixmap> background_pixmaps;
    std::optional<std::string> background_key;
    halvane::keys::Keymap keymap;
    std::map<KeyCombo, Action> keys;
    std::map<uint8_t, Action> chords;
    // Key table entries that bind nothing, for the warnings banner.
    std::vector<std::string> key_problems;
    std::optional<std::string> notice;
    // A restarted image (the marker the restart passed it): no startup script.
    bool restarted = false;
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
    // For frames in a client's 32-bit visual: one colormap per visual, and a
    // graphics context of that depth, made with the first such frame.
    std::map<x::Visual, x::Colormap> argb_colormaps;
    x::Gc argb_gc = 0;
    Window check_window = 0;
    Window selection_window = 0;
    x::Atom selection_atom = 0;
    Window menu_window = 0;
    Window banner_window = 0;
    Window readout_window = 0;
    // Marks of the manager's own place in the root's stack, never mapped:
    // its frames and slits lie between floor and ceiling, its popups between
    // ceiling and top, the menu's window over the others. Every restack
    // names one of its own windows, so nothing of it ever lands above a
    // window another client keeps over it (a screen locker).
    Window stack_floor = 0;
    Window stack_ceiling = 0;
    Window stack_top = 0;
    uint32_t published_desktop_count = 0;
    size_t active_set = 0;
    GroupId next_group_id = 1;
    uint16_t cascade_count = 0;
    std::optional<Window> focused;
    std::optional<Window> prev_focus;
    // The server hears of the focus once per batch (settle_focus): a storm of
    // new windows, each focused as it comes, sends one focus change, not one
    // per window. The keys' holder, the window asked, the time a
    // WM_TAKE_FOCUS carries (model/focus.h).
    FocusState focus;
    bool active_pending = false;  // _NET_ACTIVE_WINDOW alone is to be written again
    // The manager's own window that takes the keys while no client has them
    // and does nothing with them: never the root, where they would go to
    // whatever lies under the pointer. Its property changes tell the
    // server's time.
    Window focus_park = 0;
    // The group whose frame the server shows in the focused colour.
    std::optional<GroupId> coloured_group;
    size_t cycle_pos = 0;
    bool cycle_on_monitor = false;
    bool showing_desktop = false;
    std::optional<std::pair<Window, x::Timestamp>> last_titlebar_click;
    SlitFocus slit_focus;
    UniversalArgument argument;
    InputMode input_mode = InputMode::Idle;
    uint8_t leader_down = 0;  // the chord leader's key code while it is held (KeyMachine)
    std::optional<KeyCombo> chord_leader;
    std::optional<KeyCombo> argument_key;
    std::optional<Drag> drag;
    bool running = true;
    bool restart = false;
    // From the take-over on: SIGTERM, SIGINT and SIGHUP are noted, and the
    // loop, which waits on them beside the connection, ends on them.
    std::unique_ptr<StopSignals> stop_signals;
    // Events read ahead of the one being handled (run.cpp), and how many of
    // them are a client's withdrawal of each window: the ICCCM synthetic
    // unmap, or an unmap the server reports for no request of the manager's.
    std::deque<x::Event> read_ahead;
    std::unordered_map<Window, uint32_t> queued_withdrawals;
    // And how many are a window's DestroyNotify: such a window is nowhere.
    std::unordered_map<Window, uint32_t> queued_destroys;
    size_t queued_map_requests = 0;
    // How many changes of each (window, property) are read ahead: only the
    // last is acted on, so a flood costs one read per batch.
    std::map<std::pair<Window, x::Atom>, uint32_t> queued_property_changes;
    // Windows whose events were selected ahead of managing them, by this
    // batch or by adoption (select_client_events), until they are managed
    // or taken back.
    std::set<Window> events_selected;
    // What the handlers of one batch marked for end_batch (run.cpp): title
    // bars to paint, clients whose title may have changed, the client lists.
    std::set<GroupId> frames_to_paint;
    // Title bars painted as their frames were made in this batch, with what
    // they showed. A new frame is painted at once: at the end of a batch that
    // made hundreds, later frames would cover it and the server would clip
    // its paint against all of them.
    std::map<GroupId, uint64_t> fresh_paints;
    // The title bar last sent for the group under a resize drag, and the
    // column that send began at: the next width sends only the columns that
    // differ from it, the frame keeping the rest. One at a time: only a
    // resize paints one bar again and again.
    struct SentTitle {
        GroupId group = 0;
        uint16_t width = 0;
        uint16_t from = 0;
        std::vector<uint8_t> pixels;  // as painted, RGBA
    };
    std::optional<SentTitle> sent_title;
    std::set<Window> titles_to_read;
    // A title read this soon after the last one waits for the interval's
    // end; the loop wakes for it (the clock is a setting for tests).
    std::chrono::milliseconds title_interval{10};
    std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
    bool title_waits(Window w) const;
    std::optional<std::chrono::steady_clock::time_point> next_title_due() const;
    bool client_list_stale = false;
    uint64_t batch_paints = 0;
    // Managed clients in mapping order, and the client list as last written.
    std::vector<Window> client_order;
    std::vector<Window> published_clients;
    // What _NET_ACTIVE_WINDOW names, as last written.
    std::optional<Window> named_active;
    // The frames bottom to top (with the slits and pager strips, which stand
    // among them), and the stacking list as last written.
    StackingOrder stacking;
    std::vector<Window> published_stacking;
    // Groups that went fullscreen in cover mode; ids are never reused, so one
    // whose group is gone is only passed over.
    std::set<GroupId> covering;
    // The fullscreen layer as the last restack lifted it over the panels, and
    // whether a frame or slit went over the top of the stack since
    // (settle_layers sets both right).
    FullscreenLayer fullscreen_layer;
    bool layers_stale = false;
    // The managed windows transient for each window (WM_TRANSIENT_FOR), kept
    // in step with Client.transient_for by set_transient_for.
    std::unordered_map<Window, std::vector<Window>> transients;
    // Windows whose DestroyNotify was seen: errors about them are expected.
    DestroyedWindows destroyed;

    // ======== The core (wm/) ========
    // ---- State and start-up (setup.cpp); the spawner and startup script are
    // spawn.cpp, the cursor set cursors.cpp.
    // Connects to the display named by DISPLAY and builds the state; nothing on
    // the screen is touched yet. `last_good`: what the files gave before a
    // restart, kept for a file that cannot be read now.
    static Result<std::unique_ptr<Wm>> create(config::LastGood last_good = {});
    // The same over a given connection (tests hand in a fake).
    static Result<std::unique_ptr<Wm>> create_with(std::unique_ptr<x::Conn> conn, config::LastGood last_good = {});
    // Takes the screen over: manager selection, redirection, EWMH, own windows,
    // adoption, startup script, pending banner.
    Result<void> setup(bool replace);
    // The window the keys wait on while no client has them (focus_park),
    // under the stack's floor.
    Result<void> create_focus_park();

    // ---- Manager selection (selection.cpp); the hand-over on losing it too.
    Result<x::Timestamp> server_timestamp(Window w);
    // Whether the previous owner went within the five seconds.
    bool wait_for_previous_wm(Window old);
    Result<void> handle_selection_clear(const x::SelectionClearEvent& ev);
    // Hands the managed windows back, gives up the redirect and maps,
    // unframed, every window whose map request is still queued, so the next
    // manager (or image) adopts it.
    Result<void> release_held_windows();
    // Each managed window left where its frame is, at the size it restores
    // to, its states still published, so the next manager (or image) frames
    // it as it was.
    Result<void> hand_back_windows();

    // ---- Event loop (run.cpp: batches of events, the flush, X errors) and
    // dispatch (events.cpp).
    // The event loop; returns the restart flag when the loop ends normally.
    // SIGTERM, SIGINT and SIGHUP end it too, the windows handed back first.
    Result<bool> run();
    // Ends the loop for a restart in place, once what the files last gave is
    // handed to the new image; refused with a banner when it cannot be and
    // a file would need it.
    Result<void> request_restart();
    // One batch: waits for an event when none is queued, sends the batch's
    // reads, handles its events, end_batch, one flush.
    Result<void> run_batch();
    void send_batch_reads(size_t count);
    // Publishes what the batch's handlers marked: changed titles, title bars,
    // client lists; drops the reads sent ahead.
    Result<void> end_batch();
    void queue_event(x::Event ev);
    // The next event: one read ahead first, else the connection's.
    x::Reply<x::Event> next_event();
    // Whether a client's withdrawal of `w` is already queued behind the event
    // being handled: the ICCCM synthetic unmap, or an unmap of it the server
    // reports for no request of the manager's.
    bool withdrawal_queued(Window w);
    // Whether its client has withdrawn or destroyed the window already, as
    // the events seen or queued tell.
    bool client_let_go(Window w);
    // Whether the window's DestroyNotify was seen or is queued.
    bool destroy_known(Window w) const;
    bool property_change_queued(Window w, x::Atom property) const;
    Result<void> handle_event(const x::Event& ev);
    Result<void> handle_error(const x::ErrorEvent& ev);

    // ---- Adopting windows at start-up (adoption.cpp; rules in model/adoption.h).
    // `had_active`: the read of the root's _NET_ACTIVE_WINDOW as the manager
    // before left it, sent before set-up named none.
    // `left`: who left the windows, and how it numbered their desktops.
    Result<void> adopt_existing_windows(x::Cookie had_active, const LeftBy& left);

    // ---- Client messages (client_messages.cpp): the whole client-message
    // dispatch, _NET_WM_STATE in its fixed order, handle_moveresize_window.
    Result<void> handle_client_message(const x::ClientMessageEvent& ev);
    Result<void> handle_moveresize_window(Window w, const std::array<uint32_t, 5>& l);

    // ---- The client record and its property readers (clients.cpp); property
    // changes react through the table there. A text property reads in the
    // encoding its type names (model/text_property.h); _NET_WM_NAME always
    // as UTF-8.
    std::optional<std::string> get_text_property(Window w, x::Atom property);
    std::optional<std::vector<uint32_t>> get_property_u32_list(Window w, x::Atom property, uint32_t max);
    std::string window_title(Window w);
    std::optional<Icon> read_net_wm_icon(Window w);
    std::optional<GroupId> group_id_of(Window w) const;
    Group* group_of_window(Window w);
    // The client a window stands for: itself, or a frame's active tab.
    std::optional<Window> managed_client_of(Window w) const;
    Result<void> handle_property_notify(const x::PropertyNotifyEvent& ev);
    // The reads of window_title, sent ahead; and the titles marked changed in
    // this batch read once each, their title bars marked when the text shown
    // changed.
    void send_title_reads(Window w);
    Result<void> read_changed_titles();
    // The read of read_net_wm_icon, sent ahead; and for new windows whose
    // icon will come from a WM_HINTS pixmap, the pixmap reads, sent ahead in
    // their two steps (this takes the windows' hints in: call it last).
    void send_icon_reads(Window w);
    void send_icon_pixmap_reads(std::span<const Window> windows);

    // ---- Managing a new window (manage.cpp; rules in model/geometry.h).
    // `restored`: the window was managed before (a restart or another start,
    // of this program or another manager): it keeps its place and states,
    // and neither placement, the rules that place it nor automatic grouping
    // apply again. `found_mapped`: found mapped at start-up, it is not mapped
    // on its client's behalf: the reparent keeps it mapped unless its client
    // unmapped it meanwhile.
    // `adopted`: there at start-up, under another manager or none: whether
    // it is minimized is the adoption's to say, not its WM_HINTS' state at
    // its first map.
    Result<void> manage_window(Window w, bool restored = false, bool found_mapped = false, bool adopted = false);
    // Every read manage_window (and a MapRequest's dock test) makes, sent ahead.
    void send_manage_reads(Window w);
    // A client window's property changes, and the focus its program moves,
    // selected before anything of it is read: a value written after a read
    // comes as a change. manage_window selects them unless this batch did so
    // ahead of its reads; deselect takes back what this batch selected from
    // a window not managed after all.
    Result<void> select_client_events(Window w);
    Result<void> deselect_client_events(Window w);
    std::pair<int16_t, int16_t> place_new_window(uint16_t w, uint16_t h);
    bool is_normal_window(Window w);
    Result<void> handle_map_request(const x::MapRequestEvent& ev);
    Result<void> handle_configure_request(const x::ConfigureRequestEvent& ev);
    // A managed client's own request of a place and a size (the mask says
    // which it gives), or a pager's for it, held to the work area and the
    // client's size hints. A maximized axis stays filled and a fullscreen
    // frame keeps covering its monitor; the client is told where it is.
    Result<void> configure_as_asked(Window w, ConfigureRequest req);
    // The client's new WM_NORMAL_HINTS are kept and hold from now on: a
    // window shown at a size they no longer allow is brought within them.
    Result<void> update_size_hints(Window w);
    // Window rules at manage time (rules.cpp; the merge in model/rules.h).
    // Whether a matching rule keeps the window out of automatic grouping.
    // A restored window takes only its decoration and fullscreen mode.
    Result<bool> apply_window_rules(Window w, std::string_view window_class, std::string_view instance,
                                    std::string_view title, bool restored = false);

    // ---- Unmanaging (unmanage.cpp), also of a client that someone else
    // reparents away from its frame.
    Result<void> unmanage(Window w, bool still_exists);
    Result<void> handle_unmap_notify(const x::UnmapNotifyEvent& ev);
    Result<void> handle_destroy_notify(const x::DestroyNotifyEvent& ev);
    Result<void> handle_reparent_notify(const x::ReparentNotifyEvent& ev);

    // ---- Client lists and window-state properties (clientlist.cpp; rules in
    // model/clientlist.h). Publishers send what the model holds: const.
    bool listed_in_client_list(Window w, const Client& c) const;
    // Marks the lists for the end of the batch; publish_client_lists writes
    // them: an append when the list only grew, else a rewrite.
    Result<void> write_client_list();
    Result<void> publish_client_lists();
    Result<void> write_net_wm_state(GroupId id) const;

    // ---- Closing, pinging and killing windows; running a command
    // (close.cpp; the kill guard in model/force_kill.h).
    Result<void> close_window(Window w);
    Result<void> force_kill(Window w);
    Result<void> exec_command(std::string_view command);

    // ---- Focus and activation (focus.cpp), with the attention flag, dropping
    // the focus and handing it on when its group went away.
    // `cause`: why, which decides which windows may take it (model/focus.h).
    Result<void> focus_window(Window w, FocusCause cause);
    // Focuses a window shown in place of the focused one (a tab selected, the
    // tab after one that left, a tab torn off); one that takes no keys is
    // focused with its frame holding the keys when its group had the focus
    // (or the window that had it is gone), else leaves the focus to the
    // fallback.
    Result<void> focus_in_place(Window w);
    // The focused window is its group's shown tab, on a shown desktop.
    bool focus_shown() const;
    // The model's side of a focus change, which settle_focus sends on.
    Result<void> note_focused(Window w, GroupId id);
    FocusRole focus_role_of(Window w) const;
    // Whether a window may take the focus for `cause` (an unmanaged one may).
    bool may_take_focus(std::optional<Window> w, FocusCause cause) const;
    // Whether a fallback may give a window the focus, a desktop window being
    // a `last_resort`.
    bool is_fallback_target(std::optional<Window> w, bool last_resort) const;
    // A FocusIn on a client: a focus another client moved is followed.
    Result<void> handle_focus_in(const x::FocusInEvent& ev);
    // SetInputFocus, remembered as the manager's last focus request and as
    // where the keys are meant to be; `time` none for CurrentTime, whose
    // server time a probe then tells.
    Result<void> send_input_focus(Window w, std::optional<x::Timestamp> time = std::nullopt);
    // WM_TAKE_FOCUS to a window at the time the focus rules give, with the
    // keys parked on the manager's own window first when `park`; while that
    // time is not known yet, it waits for a probe's answer.
    Result<void> ask_take_focus(Window w, bool park);
    Result<void> send_take_focus(Window w, x::Timestamp time);
    // A zero-length append to the park window's property: its PropertyNotify
    // tells the server's time after every request sent before it.
    Result<void> probe_server_time();
    // Notes the server time an event carries, and a probe's answer.
    void note_event_time(const x::Event& ev);
    // A FocusIn on the root or a window of the manager's own: keys moved onto
    // nothing by another client go back to where they are meant to be.
    // `older`: sent before the server handled the manager's last focus request.
    Result<void> handle_focus_landing(const x::FocusInEvent& ev, bool older);
    // The focus after a monitor change: kept by a window still shown, whose
    // set becomes the active one, handed on from one the change hid.
    Result<void> focus_after_monitor_change();
    // The server has sent an event after handling request `sequence`: a
    // focus request it has handled no longer makes a FocusIn look older.
    void seen_sequence(uint32_t sequence);
    Result<void> activate_window(Window w);
    size_t set_of_group(GroupId id) const;
    // Whether the group is on set `s`: that of its desktop, else of the
    // monitor its centre lies on; a desktop window is on the set of every
    // monitor it lies on.
    bool group_on_set(GroupId id, size_t s) const;
    // The desktop keys, the pager's highlight and where new windows open
    // follow the focused window: when group `id` holds it and lies off the
    // active set, its set becomes the active one.
    Result<void> active_set_follows(GroupId id);
    Result<void> focus_none();
    // Sends what the batch's focus changes leave: the frame colours, the input
    // focus (with WM_TAKE_FOCUS), and _NET_ACTIVE_WINDOW when the lists hold
    // the window already (else at the end of the batch, after them). At the
    // end of every batch, and before anything that needs the server's focus
    // to be current.
    Result<void> settle_focus();
    // Writes _NET_ACTIVE_WINDOW when it is due and the client lists as last
    // written hold the focused window: panels look the named window up among
    // their tasks when it is named, and not again when the lists change.
    Result<void> name_active_window();
    // `stacking`: the root's QueryTree when the caller has one since the
    // stacking last changed (maps and unmaps do not change it).
    Result<void> focus_fallback(const x::Reply<x::TreeReply>* stacking = nullptr);
    // With nothing focused, the keys parked where they reach nobody: the
    // fallback hands them to a window that takes them only so (a desktop
    // window that just showed up), by the manager's own stacking order.
    Result<void> focus_fallback_from_park();
    // The window a fallback focuses among the groups `among` takes, the root's
    // children bottom to top in `stacking` (none when it could not be read).
    using GroupFilter = std::function<bool(GroupId, const Group&)>;
    std::optional<Window> fallback_pick(const std::vector<Window>* stacking, const GroupFilter& among) const;
    // The window a fallback focuses on set s, if any.
    std::optional<Window> fallback_on_set(const x::Reply<x::TreeReply>& tree, size_t s) const;
    Result<void> set_demands_attention(GroupId id, bool on);
    Result<void> update_urgency(GroupId id);
    Result<void> handle_enter_notify(const x::CrossingEvent& ev);

    // ---- Stacking layers (stacking.cpp; the layer order in model/stacking.h).
    // A client's WM_TRANSIENT_FOR, as read at manage time or changed later
    // (clients.cpp).
    void set_transient_for(Window w, std::optional<Window> parent);
    // Takes a client out of its parent's entry in `transients`.
    void unlink_transient(Window w);
    // Raising a group lifts its transients' groups with it, directly above.
    Result<void> raise_group(Window w);
    // `first`, then the layers: only what is out of its place is restacked.
    Result<void> restack_layers(std::vector<Restack> first = {});
    // A new frame, opened on top: put under the windows kept above, or at
    // the bottom for a desktop window.
    Result<void> stack_new_frame(Window frame);
    // The frames of the cover-fullscreen groups that belong over the panels
    // with the focus as it is now, as stacked.
    FullscreenLayer fullscreen_layer_now() const;
    // Kept above, or a fullscreen window held over the panels for the focus
    // on another monitor: the focus falls back to such a group last.
    bool held_over(const Group& g) const;
    // Once per batch: restacks when the focus moved a fullscreen window into
    // or out of its layer, or something went over that layer.
    Result<void> settle_layers();
    // One frame to the top or the bottom, kept in `stacking` too.
    Result<void> restack_frame(Window frame, StackMode mode);
    Result<void> send_move(const Move& move);
    // The floor, the ceiling and the top, made before any window of the
    // manager's own is shown (stacking.cpp).
    Result<void> create_stack_marks();
    // A popup of the manager's own put above its frames before it is first
    // shown: on top of the others (the menu), or under them.
    Result<void> place_surface(Window w, bool on_top);
    // The frames of the groups transient for the group in this frame.
    std::vector<uint32_t> transient_frames(Window frame) const;
    // The groups of its dialogs: transient for a member, or for a member of
    // such a group, and so on down the chain; each once, itself left out.
    std::vector<GroupId> transient_groups(GroupId id) const;
    // The groups of the window's managed WM_TRANSIENT_FOR chain, from its own
    // up to its top-most ancestor's; empty when the window is not managed.
    std::vector<GroupId> family_line(Window w) const;
    // The group of the window's top-most managed WM_TRANSIENT_FOR ancestor
    // (its own when it is no dialog): the head of the family it belongs to.
    std::optional<GroupId> family_head(Window w) const;
    Result<void> set_picture_in_picture(Window w, bool on);
    Result<void> set_keep_below(Window w, bool on);
    Result<void> toggle_above(Window w);

    // ---- Iconify, show-desktop, maximize, shade, fullscreen (states.cpp; the
    // maximize toggle and fullscreen transition table in model/states.h).
    Result<void> iconify_group(Window w);
    Result<void> deiconify_group(GroupId id);
    // WM_STATE Iconic or Normal on every member, then its _NET_WM_STATE.
    Result<void> publish_iconic(GroupId id, bool iconic);
    Result<void> set_show_desktop(bool on);
    // A group shown while show-desktop is on ends it; what it minimized stays
    // minimized.
    Result<void> end_show_desktop_by(GroupId id);
    // Show-desktop's candidates: each group on screen with its active window,
    // panels and desktop windows left out.
    std::vector<std::pair<GroupId, Window>> shown_group_tabs() const;
    // Its desktop is STICKY or the current desktop of its set.
    bool group_is_shown(const Group& g) const;
    // Both axes, or none.
    Result<void> set_maximized(Window w, bool on);
    // Maximized on these axes (each axis it leaves restored); asked for the
    // axes it has, it fits them to the work area again.
    Result<void> set_maximized_axes(Window w, MaxAxes axes);
    Result<void> toggle_maximize(Window w);
    // Every maximized group (on the axes it is maximized on) and every
    // filled one fitted to the work area it has now, every covering one to
    // its monitor: struts or monitors changed.
    Result<void> refit_to_work_area();
    // One maximized or fullscreen group fitted again to its work area (its
    // monitor, covering) and its active window's size hints, when it no
    // longer fits them.
    Result<void> refit_group(GroupId id);
    // A fullscreen group fitted to its monitor anew, by the window it shows
    // now (a tab joined, left or was selected).
    Result<void> refit_fullscreen(GroupId id);
    Result<void> clear_maximized_on_drag(GroupId id);
    Result<void> set_fullscreen(Window w, bool on);
    Result<void> toggle_fullscreen_fill(Window w);
    Result<void> toggle_fullscreen_cover(Window w);
    Result<void> set_fullscreen_mode(Window w, std::optional<config::FullscreenMode> requested);
    Result<void> toggle_shade(Window w);
    Result<void> set_skip_flags(Window w, std::optional<bool> skip_taskbar, std::optional<bool> skip_pager);

    // ---- Geometry operations and the work area (geometry.cpp; rules in
    // model/geometry.h and model/monitors.h).
    Rect monitor_rect_of(const Rect& r) const;
    Rect monitor_at_pointer();
    Rect work_area_at(int16_t x, int16_t y) const;
    // The work area at the centre of a geometry's monitor: what maximize fills.
    Rect fitting_rect(const Rect& geometry) const;
    // The frame a group maximized from this geometry takes: on each of the
    // axes, the fitting rectangle's, as far as the size hints of its active
    // window let it.
    Rect maximized_rect(GroupId id, const Rect& geometry, MaxAxes axes = BOTH_AXES) const;
    // The frame a group takes fullscreen in a mode, from where it is now.
    Rect fullscreen_rect(const Group& g, config::FullscreenMode mode) const;
    // What a client's WM_NORMAL_HINTS let its size be (none without hints).
    SizeConstraint size_constraint(Window w) const;
    // Whether the window a group shows has its size fixed by its hints: the
    // frame is sized by that window, so it neither resizes nor maximizes.
    bool shows_fixed_size(const Group& g) const;
    Result<void> move_resize_group(GroupId id, const Rect& r);
    // The frame sent to the x and y its group holds, its members told.
    Result<void> place_frame(GroupId id);
    Result<void> move_group_by(Window w, int32_t dx, int32_t dy);
    Result<void> center_window(Window w, bool horizontal, bool vertical, bool free);
    const monitor::Monitor* monitor_at_point(int16_t x, int16_t y) const;

    // ---- Struts and the published work area (struts.cpp; rules in
    // model/struts.h).
    void read_struts(Window w, int32_t width, int32_t height, std::vector<Strut>& out);
    void send_strut_reads(Window w);
    // `refit`: maximized and filled windows take the new work area at once;
    // a monitor change refits them after it has moved them.
    Result<void> rescan_struts(bool refit = true);
    // Reads one window's struts again, the others kept as they are.
    Result<void> update_struts(Window w);
    void shrink_to_free_area(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    Result<void> handle_map_notify(const x::MapNotifyEvent& ev);

    // ---- Reconfigure (reconfigure.cpp).
    Result<void> reconfigure();
    // ---- Window cycling (cycling.cpp; the order rules in model/cycling.h).
    // The visible groups, top-most first.
    std::vector<GroupId> groups_in_stacking_order(bool include_iconified);
    // Keeps, in order, the groups whose monitor rectangle is `target`.
    void groups_on_monitor(std::vector<GroupId>& ids, const Rect& target) const;
    Result<void> cycle_windows(bool forward, bool on_monitor);

    // ======== Tabbed groups (group/) ========

    // ---- The Group record, frames and frame extents (group/frame.cpp).
    Result<GroupId> create_group_frame(Window w, int16_t x, int16_t y, uint16_t cw, uint16_t ch, uint32_t desktop);
    std::optional<Window> active_window_of_group(GroupId id) const;
    Result<void> publish_frame_extents(GroupId id) const;
    Result<void> publish_group_properties(GroupId id) const;
    // _NET_WM_ALLOWED_ACTIONS of a member, by the size hints it keeps.
    Result<void> publish_allowed_actions(Window w) const;
    Result<void> send_synthetic_configure(GroupId id) const;
    Result<void> handle_configure_notify(const x::ConfigureNotifyEvent& ev);

    // ---- Tab operations: select, cycle, move, merge, detach (group/tabs.cpp;
    // list rules in model/tabs.h).
    Result<void> select_tab(GroupId id, size_t index);
    Result<void> cycle_tab(bool forward);
    Result<void> move_tab_step(Window w, bool right);
    Result<void> move_tab_to(GroupId id, Window w, size_t position);
    Result<void> merge_window_into(Window a, Window b);
    Result<void> merge_group_into(Window source, Window target);
    // Moves members of group `s`, in their order, to the end of `b`'s group,
    // where only the last of them is shown and focused in place.
    Result<void> move_tabs_into(GroupId s, const std::vector<Window>& moving, Window b);
    Result<void> detach_window(Window w);
    // Maps a member's own window, the one way the manager shows a client:
    // never one its client has withdrawn or destroyed already.
    Result<void> map_member(Window w);
    // A group a tab left (torn off, merged elsewhere) shows its next tab
    // (`maps`: the one to map, if any) after the server has the focus the
    // operation chose.
    Result<void> show_after_focus(GroupId id, std::optional<Window> maps);
    // The member whose tab holds a point in frame coordinates.
    std::optional<Window> tab_at(Window member, int16_t x, int16_t y) const;
    // The top-most shown group whose frame holds a point of the root.
    std::optional<GroupId> group_at(int16_t x, int16_t y);

    // ---- Title-bar redraw and rounded corners (group/titlebar.cpp); the
    // Expose routing to every window the manager paints.
    // Marks the member's group for painting at the end of the batch.
    Result<void> redraw_group_frame(Window member);
    Result<void> paint_marked_frames();
    Result<void> paint_group_frame(GroupId id);
    // What a title-bar paint would show, hashed: a frame painted earlier in
    // the batch is not painted again unless this changed.
    uint64_t title_paint_key(GroupId id) const;
    Result<void> shape_frame_corners(GroupId id);
    Result<void> clear_frame_shape(GroupId id);
    Result<void> handle_expose(const x::ExposeEvent& ev);

    // ======== Desktops and monitors (workspace/) ========

    // ---- The desktop model, switching, moving groups between desktops,
    // visibility and focus after a switch (workspace/desktops.cpp; rules in
    // model/desktops.h).
    size_t set_of_desktop(uint64_t d) const;
    bool desktop_is_shown(uint32_t d) const;
    size_t monitor_set_at(int16_t x, int16_t y) const;
    // The set of the monitor a frame lies on: the one it overlaps most; of
    // monitors it overlaps alike (one mirroring another), the one showing
    // the set of `desktop`, its desktop. Whatever moves a frame between
    // monitors or gives it a desktop asks this, so all agree.
    size_t set_frame_lies_on(const Rect& frame, uint32_t desktop) const;
    // The desktop set `set` shows (0 past the sets).
    uint64_t desktop_shown_by(size_t set) const;
    Rect monitor_of_set(size_t set) const;
    Rect primary_monitor_rect() const;
    std::vector<uint64_t> desktops_of_set(size_t set) const;
    std::vector<GroupId> groups_on_desktops(uint64_t lo, uint64_t hi) const;
    uint64_t trailing_unpublished_desktops() const;
    uint32_t published_current_desktop() const;
    Result<void> publish_current_desktop() const;
    Result<void> publish_desktop_count();
    // Whether a group is on screen in set `set` (a sticky one on the set at
    // its centre); iconified groups count as shown here.
    bool group_shown_on_set(GroupId id, size_t set) const;
    // After a reconfigure: the set lists fitted to the new blocks.
    void normalise_desktop_sets();
    Result<void> switch_desktop(uint64_t d);
    Result<void> cycle_desktop(bool forward);
    std::optional<uint64_t> next_visible_desktop(std::span<const uint64_t> list, uint64_t current,
                                                 bool forward) const;
    Result<void> move_group_to_desktop(Window w, uint32_t d);
    // After a reload (`before`: the layout the desktops were read with):
    // every set shows, and every group stands on, the same place within its
    // own set of the new layout, or that set's last desktop.
    void carry_desktop_sets(const config::DesktopLayout& before);
    Result<void> carry_groups_to_layout(const config::DesktopLayout& before);
    Result<void> toggle_sticky(Window w);
    Result<void> apply_desktop_visibility();
    std::vector<FrameShown> frame_visibility() const;
    // Maps and unmaps the frames in the order that costs the server least
    // (model/stacking.h), from the root's children as QueryTree gave them.
    Result<void> show_and_hide_frames(std::span<const FrameShown> frames, const x::Reply<x::TreeReply>& tree);
    // `tree`: the root's QueryTree when the caller has one (maps and unmaps
    // leave it valid), else it is asked for when needed.
    Result<void> focus_after_switch(size_t set, const x::Reply<x::TreeReply>* tree = nullptr);

    // ---- Monitor targets, moving groups between monitors, monitor changes
    // (workspace/monitors.cpp; rules in model/monitors.h).
    std::optional<Rect> resolve_monitor_target(const MonitorTarget& target, int16_t x, int16_t y) const;
    Result<void> move_to_monitor(Window w, const MonitorTarget& target);
    // With `onto_work_area`, as a monitor change carries it off an output
    // that went: it lands on the work area of the monitor it comes to
    // (carry_onto_work_area), also where that monitor stands in the place
    // of the one that went.
    Result<void> move_group_to_monitor(GroupId id, const Rect& from, const Rect& to, bool onto_work_area = false);
    // The frames monitor changes carried that are still where they were
    // put, held on the work area as it is now (a panel came back).
    Result<void> hold_carried_on_work_area();
    // Every move that may carry a group onto another monitor ends here: on a
    // monitor of another set it joins the desktop that set shows, and the
    // active set follows it when it holds the focus.
    Result<void> adopt_set_desktop(GroupId id);
    Result<void> warp_pointer_to_group(GroupId id);
    // A window dragged to the outer edge at (px, py) goes to the next or
    // previous desktop of the monitor set there; true when it went.
    Result<bool> drag_to_adjacent_desktop(Window w, int16_t px, int16_t py, bool forward);
    Result<void> refresh_monitors();
    Result<void> refresh_monitor_sets(const std::vector<monitor::Monitor>& previous);
    Result<void> handle_randr(const x::RandrEvent& ev);

    // ---- Pager strips (workspace/pager.cpp) and the root background
    // (workspace/background.cpp).
    Result<void> create_pager_windows();
    Result<void> redraw_pager();
    bool is_pager_strip(Window w) const;
    // The desktop switched to, or none for a full refresh; problems are logged.
    void apply_root_background(std::optional<uint32_t> desktop);
    Result<void> reset_root_background();
    // Composes, uploads and caches the pixmap of a layout.
    Result<x::Pixmap> compose_root_background(std::span<const BackgroundRegion> regions);

    // ======== Interaction (input/) ========

    // ---- Key bindings and grabs (input/bindings.cpp; the tables in
    // model/bindings.h).
    Result<void> grab_keys();
    // Fresh tables from the configuration and the key map, the key machine
    // reset, every root key grab made again (reconfigure, a new key mapping).
    Result<void> rebuild_key_bindings();
    // A changed keyboard mapping is read again and the keys bound again.
    Result<void> handle_mapping_notify(const x::MappingNotifyEvent& ev);
    Result<void> grab_mouse_bindings();
    // Button 1 on a client window, frozen until the press has focused it,
    // under every lock and no other modifier.
    Result<void> grab_click_to_focus(Window w);

    // ---- Key dispatch, chords and the universal argument
    // (input/key_dispatch.cpp; the key machine in model/key_machine.h).
    Result<void> handle_key_press(const x::InputEvent& ev);
    void handle_key_release(const x::InputEvent& ev);
    Result<void> cancel_chord();
    Result<void> show_argument_banner();
    Result<void> run_with_argument(const Action& action, UniversalArgument arg);
    // Back to idle with no argument; a keyboard held for a chord or an
    // argument is given back. A menu calls it as it opens, so the key after
    // the menu is not taken for a chord's continuation.
    Result<void> reset_key_machine();

    // ---- The action executor (input/executor.cpp; rules in model/executor.h).
    // Takes its own copy: the action may rebuild the tables it came from.
    Result<void> execute_action(Action action);

    // ---- Synthetic key input (input/synthetic.cpp; the plan in
    // model/synthetic.h).
    Result<void> send_keys(uint16_t mask, uint32_t keysym);

    // ---- Mouse bindings and title-bar clicks (input/pointer.cpp; the
    // double click and the title-bar area in model/drags.h).
    Result<void> handle_button_press(const x::InputEvent& ev);
    // A mouse binding's action; those that act on a window do nothing
    // without one.
    Result<void> execute_mouse_action(const config::MouseAction& action, std::optional<Window> w, int16_t x,
                                      int16_t y);
    // As execute_mouse_action, but the window menu opens for the tab pressed.
    Result<void> run_titlebar_binding(const config::MouseAction& action, Window w, const x::InputEvent& ev,
                                      const TabRects& rects);
    Result<void> run_titlebar_click_binding(Window w, const x::InputEvent& ev, const TabRects& rects);
    // A plain button-1 press in a title bar: buttons, tab icons, tabs, the
    // double click that shades.
    Result<void> titlebar_click(Window w, const x::InputEvent& ev, bool was_focused, const TabRects& rects);
    // A held title-bar button released over itself.
    Result<void> titlebar_button_action(Window w, config::ButtonKind kind, int16_t x, int16_t y);
    TabRects tab_bar_hit_rects(Window w) const;

    // ---- Pointer drags and snapping (input/drags.cpp; snapping and drag
    // steps in model/drags.h).
    Result<void> handle_motion(const x::InputEvent& ev);
    Result<void> handle_button_release(const x::InputEvent& ev);
    // Stores the drag and gives the pointer grab the drag's cursor; a resize
    // of a shaded window unshades it first.
    Result<void> change_active_pointer_grab(const Drag& d);
    // Ends a drag before its release (a menu opens, its window goes): the
    // pointer is let go and the frame settles, but nothing acts on the place
    // the pointer is at, so a release that comes later finds no drag.
    Result<void> end_drag();
    // Ends a drag of this group's frame: a state that sets the frame's
    // geometry (maximize, fullscreen) wins over the pointer.
    Result<void> end_drag_of(GroupId id);
    // Unmaps a frame: every road that hides one (minimize, a desktop switch,
    // a move to another desktop) comes here. The server drops a grab whose
    // window is no longer shown, so the release would never reach us: a drag
    // of the frame's group ends first.
    Result<void> hide_frame(Window frame);
    // A resize drag from these edges; nothing without an edge or a group.
    Result<void> begin_drag(Window w, int16_t x, int16_t y, ResizeEdges edges);
    // The resize grip or border under a point of the window's frame.
    std::optional<ResizeEdges> grip_edges_at(Window w, int16_t x, int16_t y) const;
    std::optional<ResizeEdges> border_edges_at(Window w, int16_t x, int16_t y) const;
    // A move binding's press offered to the tab drag first: true when the
    // press lay in the title bar of a group of two or more tabs.
    Result<bool> tab_drag_snapshot(Window w, int16_t x, int16_t y, const TabRects& rects);
    // _NET_WM_MOVERESIZE: a pointer move or resize in any of its directions,
    // or the cancel.
    Result<void> start_moveresize(Window w, int16_t x, int16_t y, uint32_t direction);
    // The top-most shown group other than `skip` whose title bar holds the
    // point.
    std::optional<GroupId> titlebar_group_at(int16_t x, int16_t y, GroupId skip);

    // ---- The window lock (input/lock.cpp; rules in model/lock.h).
    Result<void> toggle_lock();
    Result<void> unlock();
    Result<void> show_lock_banner();
    Result<void> rebuild_lock_shields();
    Result<bool> lock_refuses(std::string_view label);
    bool lock_permits_group(GroupId group) const;
    bool lock_permits_client(Window w) const;
    bool is_lock_shield(Window w) const;

    // ---- Banner and size readout (input/banner.cpp).
    Result<void> create_banner_window();
    Result<void> create_size_readout();
    Result<void> show_banner(std::string_view text);
    // The configuration's warnings and the key table's problems, with the
    // pending what's-new notice under them; hides the banner when there is
    // nothing to say.
    Result<void> show_config_warnings();
    Result<bool> hide_banner();
    Result<void> draw_banner();
    Result<void> draw_size_readout();
    Result<void> show_size_readout(Window w, const Rect& frame);
    Result<void> hide_size_readout();

    // ======== Popup menus (menu/) ========
    // Sizes, keys and the rows of every menu are pure rules in model/menu.h.

    // ---- Opening, closing and drawing the menu; its keys and pointer
    // (menu/menu.cpp). Opening does nothing when there are no rows, a menu is
    // open or the lock refuses; a menu that opens first resets the key machine
    // and ends a drag, so neither a pending chord or argument nor a drag
    // outlives it.
    Result<void> open_menu(std::vector<MenuRow> rows, std::vector<RowStyle> styles, int16_t x, int16_t y);
    // The menu that was open, if any.
    Result<std::optional<Menu>> close_menu();
    // A menu that opened while another client held the keyboard takes it as
    // soon as that client lets go.
    Result<void> take_menu_keyboard();
    Result<void> set_menu_highlight(size_t index);
    Result<void> redraw_menu();
    // A key press while a menu is open: it takes every key.
    Result<void> handle_menu_key(uint8_t keycode, uint16_t state);
    Result<void> handle_menu_motion(int16_t x, int16_t y);
    // The wheel scrolls a menu taller than its monitor; any other button
    // picks the row under the pointer, or closes the menu off its rows.
    Result<void> handle_menu_press(uint8_t button, int16_t x, int16_t y);

    // ---- Menu actions (menu/actions.cpp).
    Result<void> activate_menu_row(std::optional<size_t> row, int16_t x, int16_t y, bool by_key);

    // ---- Root, log-out and theme menus (menu/root_menu.cpp).
    Result<void> open_root_menu(int16_t x, int16_t y);
    Result<void> open_logout_menu();
    Result<void> open_path_menu(const std::vector<size_t>& path, int16_t x, int16_t y);
    Result<void> open_theme_menu(int16_t x, int16_t y);

    // ---- Window, tab, group and desktop menus; the offers they share with
    // the window list (menu/window_menu.cpp).
    Result<void> open_window_menu(Window w, int16_t x, int16_t y);
    Result<void> open_tab_menu(Window w, int16_t x, int16_t y);
    // "Group with… ▸" (MergeWindow) and "Merge group with… ▸" (MergeGroup).
    Result<void> open_group_menu(Window w, WindowOp op, int16_t x, int16_t y);
    Result<void> open_desktop_menu(Window w, int16_t x, int16_t y);
    bool group_offer_filter(GroupId id) const;
    bool has_other_groups(std::optional<GroupId> exclude) const;
    std::vector<GroupId> group_offer_list(std::optional<GroupId> exclude) const;
    std::string group_row_label(GroupId id) const;
    std::string desktop_label(uint64_t d) const;

    // ---- The window list (menu/window_list.cpp).
    Result<void> open_window_list(int16_t x, int16_t y);

    // ======== Slits (slits/) ========
    // ---- Slits and dock applications (slits/slits.cpp; the records, slit
    // choice, order, layout and struts in model/slits.h).
    Result<void> create_slits();
    Result<void> swallow_dockapp(Window w, bool has_icon_window, Window icon_window);
    Result<void> remove_dockapp(Window w);
    Result<void> relayout_slit(size_t slit);
    // Lays a slit out again; whether it came, went or changed its place.
    Result<bool> lay_out_slit(size_t slit);
    // Every slit, in order, stopping at the first error; `refit` fits the
    // windows that fill the work area to it when a slit changed (a monitor
    // change refits them itself, once the windows have moved).
    Result<void> relayout_slits(bool refit);
    // The slits' part of Reconfigure: edges and sizes of the new
    // configuration, its slitlist order, a fresh layout.
    Result<void> reconfigure_slits();
    void order_slit(size_t slit);
    // The slit's place and its dock applications' places in it.
    slits::Layout slit_layout(const Slit& s) const;
    // The dock application under a point in the slit window's coordinates.
    std::optional<Window> dockapp_at(size_t slit, int16_t x, int16_t y) const;
    // The slit whose window this is.
    std::optional<size_t> slit_of_window(Window w) const;

    // ---- What the slit menu's rows do (slits/slit_menu.cpp): move a slit to
    // another edge, a dock application along its slit (saving the slitlist)
    // or into another slit.
    Result<void> set_slit_edge(size_t slit, SlitEdge edge);
    Result<void> move_dockapp(size_t slit, Window w, bool up);
    Result<void> send_dockapp(size_t slit, Window w);
    // The slit menu: move rows for the clicked dock application, send rows
    // for the other slits, the four edges.
    Result<void> open_slit_menu(size_t slit, std::optional<Window> dockapp, int16_t x, int16_t y);

    // ---- Slit keyboard focus (slits/slit_focus.cpp).
    Result<void> focus_slit(const SlitTarget& target);
    Result<void> end_slit_focus(bool refocus);
    Result<void> grab_slit_focus_keys(bool grab);
};

// ---- Helpers several files share (not operations of their own).

// The monitors as the monitor rules take them (geometry.cpp).
std::vector<MonitorArea> monitor_areas(const Wm& wm);
// The work area of each of these monitors, in their order (geometry.cpp).
std::vector<Rect> work_areas(const Wm& wm, std::span<const MonitorArea> monitors);
// The bounding box of the monitors, for struts (struts.cpp).
Extent strut_extent(const Wm& wm);
// The manager's own windows and the dock apps in slits: their struts do not
// count (struts.cpp).
bool struts_ignored(const Wm& wm, Window w);
// The facts the published desktop count, desktop cycling and the pager read
// (workspace/desktops.cpp).
config::DesktopFacts facts_of(const Wm& wm);
// Panels and desktop windows (typed DOCK or DESKTOP): part of the desktop
// shown, and put in place by their own clients (clients.cpp).
bool part_of_desktop(const Wm& wm, Window w);
// A group one of whose windows is typed DESKTOP: it is on every desktop and
// never minimized (clients.cpp).
bool holds_desktop_window(const Wm& wm, const Group& g);
// Which group a frame window belongs to (clients.cpp).
std::optional<GroupId> group_of_frame(const Wm& wm, Window frame);
// Whether a window's _NET_WM_WINDOW_TYPE lets it take part in automatic
// grouping, as read now (manage.cpp).
bool grouping_type(Wm& wm, Window w);
// What its _NET_WM_WINDOW_TYPE makes of it besides decoration, as read now
// (manage.cpp): what the focus rules read of it, and desktop windows stay
// below every other frame.
struct TypeRoles {
    bool notification = false;
    bool desktop = false;
    bool dock = false;
};
TypeRoles type_roles(Wm& wm, Window w);
// A new frame window on the root (group/frame.cpp).
// With `argb_visual`, the frame is 32 bits deep in that visual.
Result<Window> create_frame_window(Wm& wm, int16_t x, int16_t y, uint16_t w, uint16_t h, bool with_cursor,
                                  std::optional<x::Visual> argb_visual);
// A frame's pixel of a 0xRRGGBB colour: opaque in a frame with alpha.
uint32_t frame_pixel(const Group& g, uint32_t colour);
// Sets a frame's rounded-corner shape for its size (none when `square` or
// corners are off), unless `current` (the size the shape was built for)
// already fits; gives the size the shape now fits (group/titlebar.cpp).
Result<std::optional<std::pair<uint16_t, uint16_t>>> shape_frame(Wm& wm, Window frame, uint16_t w, uint16_t h,
                                                                  bool square,
                                                                  std::optional<std::pair<uint16_t, uint16_t>> current);
// Records a new one-window group around `w` in `frame` and returns its id;
// recording and dropping a group keep Wm.frames in step (group/frame.cpp).
GroupId new_group(Wm& wm, Window w, Window frame, uint32_t desktop, config::Decor decor, int16_t x, int16_t y,
                  uint16_t width, uint16_t height);
void erase_group(Wm& wm, GroupId id);
// Writes _HALVANE_GROUP {group, tab index} on every member, so the order a
// restart reads back is the order shown (group/frame.cpp).
Result<void> publish_tab_indexes(const Wm& wm, GroupId id);
// The desktop sets as the menus read them, and the offerable groups as the
// menus see them, sorted (menu/window_menu.cpp).
menu::DesktopView desktop_view(const Wm& wm);
std::vector<menu::GroupFacts> offered_groups(const Wm& wm, std::optional<GroupId> exclude);
// Stores a group's new geometry and configures its frame and every member
// (group/frame.cpp); the caller sends the synthetic ConfigureNotify.
Result<void> configure_group(Wm& wm, GroupId id, const ConfigureOutcome& out);
// Puts every member of the group at the frame's insets with the client size
// (group/frame.cpp).
Result<void> place_members(Wm& wm, const Group& g, Size client);
// The win_gravity a client's WM_NORMAL_HINTS give, NorthWest without one
// (geometry.cpp).
int32_t win_gravity(const std::optional<icccm::SizeHints>& hints);
// A client whose WM_NORMAL_HINTS give equal minimum and maximum sizes, which
// cannot be resized (geometry.cpp).
bool fixed_size(const std::optional<icccm::SizeHints>& hints);
// Gives a frame its border colour, which is the frame's background (focus.cpp).
Result<void> paint_frame(x::Conn& conn, const Group& g, uint32_t colour);
// An override-redirect window of the manager's own on the root, 1x1 at 0,0
// and unmapped: menu, banner, readout, slits (setup.cpp).
Result<Window> create_own_window(Wm& wm, uint32_t background, uint32_t event_mask);
// Owns WM_S<screen> and announces it; with `replace` it takes it over and
// waits for the previous owner to go (selection.cpp). Returns the previous
// owner when it is still there after the wait, else 0.
Result<Window> acquire_selection(Wm& wm, bool replace);
// Selects `redirect` on the root; while the previous owner that is still
// there holds it, waits for it to let go (selection.cpp).
Result<void> take_redirect(Wm& wm, Window previous, const x::WindowAttributes& redirect);

// What the grip, border and title-bar rules read of a group (input/drags.cpp).
input::FrameFacts frame_facts(const Group& g);

// The server's keyboard mapping read into Wm.keymap, and the binding tables
// built from it and the configuration (input/bindings.cpp).
Result<void> read_keymap(Wm& wm);
void store_bindings(Wm& wm);

}  // namespace halvane::wm
