// Tab operations on groups: selecting a tab and merging a window into another
// group (the list rules are in model/tabs.h).
#include "log.h"
#include "wm/model/tabs.h"
#include "wm/wm.h"

namespace halvane::wm {

namespace {
constexpr std::string_view TARGET = "halvane::wm::group";
}

Result<void> Wm::select_tab(GroupId id, size_t index) {
    auto it = groups.find(id);
    if (it == groups.end() || index >= it->second.windows.size() || index == it->second.active) return {};
    Group& g = it->second;
    std::optional<Window> old = g.active_window();
    g.active = index;
    Window shown = g.windows[index];
    Size c = client_area(g.width, g.shaded ? g.unshaded_height : g.height, frame_insets(config, g.decor));
    bool was_mapped = !g.shaded;
    if (old) {
        // Only an unmap that really happens produces an UnmapNotify to swallow.
        if (auto oc = clients.find(*old); oc != clients.end() && was_mapped) ++oc->second.ignore_unmaps;
        if (auto r = conn->unmap_window(*old); !r) return r;
    }
    x::WindowChanges ch;
    ch.width = c.w;
    ch.height = c.h;
    if (auto r = conn->configure_window(shown, ch); !r) return r;
    if (auto r = conn->map_window(shown); !r) return r;
    return focus_window(shown);
}

Result<void> Wm::merge_window_into(Window a, Window b) {
    auto ac = clients.find(a);
    auto bc = clients.find(b);
    if (ac == clients.end() || bc == clients.end()) return {};
    GroupId s = ac->second.group, t = bc->second.group;
    if (s == t) return {};
    auto tit = groups.find(t);
    if (tit == groups.end()) return {};
    Insets in = frame_insets(config, tit->second.decor);
    Size c = client_area(tit->second.width, tit->second.height, in);
    Window t_frame = tit->second.frame;

    auto sit = groups.find(s);
    std::optional<Window> s_frame;
    bool a_mapped = false;
    if (sit != groups.end()) {
        Group& sg = sit->second;
        s_frame = sg.frame;
        a_mapped = sg.active_window() == a && !sg.shaded;
        group::remove_member(sg.windows, sg.active, a);
    }
    // Reparenting a mapped window unmaps it; an unmapped tab produces no
    // UnmapNotify, and counting one would swallow its later withdrawal.
    if (a_mapped) ++ac->second.ignore_unmaps;
    ac->second.group = t;

    if (auto r = conn->reparent_window(a, t_frame, int16_t(in.left), int16_t(in.top)); !r) return r;
    x::WindowChanges ch;
    ch.width = c.w;
    ch.height = c.h;
    if (auto r = conn->configure_window(a, ch); !r) return r;

    bool s_remains = false;
    if (sit != groups.end()) {
        if (!sit->second.windows.empty()) {
            s_remains = true;
            if (auto w = sit->second.active_window()) {
                if (auto r = conn->map_window(*w); !r) return r;
                if (auto r = redraw_group_frame(*w); !r) return r;
            }
        } else {
            erase_group(*this, s);
            if (auto r = conn->destroy_window(*s_frame); !r) return r;
        }
    }
    tit = groups.find(t);
    if (tit == groups.end()) return {};
    size_t tab = tit->second.windows.size();
    tit->second.windows.push_back(a);
    if (auto r = select_tab(t, tab); !r) return r;
    if (auto r = publish_group_properties(t); !r) return r;
    if (s_remains && groups.contains(s))
        if (auto r = publish_group_properties(s); !r) return r;
    if (auto r = send_synthetic_configure(t); !r) return r;
    log::debug(TARGET, "merged 0x{:x} into group {} (tab {})", a, t, tab);
    return {};
}

}  // namespace halvane::wm
