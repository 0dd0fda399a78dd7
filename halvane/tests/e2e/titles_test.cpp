// Window titles a program sets only in WM_NAME, in the encoding its type
// names: a title bar shows the same as for a twin whose title comes as UTF-8
// in _NET_WM_NAME. A title set just after the map shows too.
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// What Debian's xterm writes as its COMPOUND_TEXT WM_NAME for
// `xterm -T 'Café 日本語'` in a UTF-8 locale (read back with xprop): é in
// Latin-1, the rest in JIS X 0208.
constexpr std::string_view XTERM_CAFE_NIHONGO = "Caf\xe9 \x1b$(BF|K\\8l";

class TitlesTest : public WmTest {
protected:
    // The frame's title bar (its top extent, the whole width) as the
    // server holds it; empty when it cannot be read.
    std::vector<uint8_t> title_bar(xcb_window_t client, xcb_window_t frame) {
        auto extents = property_u32(conn(), client, "_NET_FRAME_EXTENTS");
        auto g = geometry_of(conn(), frame);
        if (extents.size() != 4 || !g || extents[2] == 0) return {};
        std::vector<uint8_t> out;
        auto* img = xcb_get_image_reply(conn(),
                                        xcb_get_image(conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, frame, 0, 0, g->width,
                                                      uint16_t(extents[2]), ~0u),
                                        nullptr);
        if (img) out.assign(xcb_get_image_data(img), xcb_get_image_data(img) + xcb_get_image_data_length(img));
        free(img);
        return out;
    }

    // A window of the test's own at a place its user gave, not mapped yet.
    xcb_window_t placed(xcb_connection_t* own, int16_t x0, int16_t y0, uint16_t width, uint16_t height) {
        xcb_window_t w = xcb_generate_id(own);
        xcb_create_window(own, XCB_COPY_FROM_PARENT, w, root_of(own), x0, y0, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const uint32_t hints[18] = {1 /* USPosition */, uint32_t(x0), uint32_t(y0)};
        xcb_change_property(own, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        return w;
    }

    // The frame of a mapped window once it is framed; 0 and a failure that
    // names `what` when it is not.
    xcb_window_t frame_of(xcb_window_t w, std::string_view what) {
        xcb_window_t frame = 0;
        EXPECT_TRUE(wait_until([&] {
            auto p = parent_of(conn(), w);
            if (!p || *p == root()) return false;
            frame = *p;
            return viewable(conn(), w) && property_u32(conn(), w, "_NET_FRAME_EXTENTS").size() == 4;
        })) << what << " was not framed\n" << x->log_text();
        return frame;
    }

    // A window of the test's own at a place its user gave, titled by one
    // property, mapped and framed: {client, frame}.
    std::pair<xcb_window_t, xcb_window_t> titled(xcb_connection_t* own, std::string_view property,
                                                 std::string_view type, std::string_view bytes, int16_t x0,
                                                 int16_t y0, uint16_t width = 360, uint16_t height = 80) {
        xcb_window_t w = placed(own, x0, y0, width, height);
        xcb_change_property(own, XCB_PROP_MODE_REPLACE, w, intern_atom(own, property), intern_atom(own, type), 8,
                            uint32_t(bytes.size()), bytes.data());
        xcb_map_window(own, w);
        xcb_flush(own);
        return {w, frame_of(w, fmt::format("{} {}", property, type))};
    }

    // Maps a window that takes the focus, so every other title bar is drawn
    // unfocused.
    void focus_elsewhere(xcb_connection_t* own) {
        auto [w, frame] = titled(own, "WM_NAME", "STRING", "focus-taker", 20, 860);
        ASSERT_NE(frame, 0u);
        ASSERT_TRUE(wait_until([&] { return active_window() == w; })) << x->log_text();
        handled_by_wm(own);
    }
};

// A bare window whose WM_NAME is STRING in Latin-1 (as XStoreName writes it)
// and one whose WM_NAME is xterm's COMPOUND_TEXT: each title bar is drawn as
// its twin's, whose title comes in _NET_WM_NAME.
TEST_F(TitlesTest, AWmNameOfTypeStringOrCompoundTextIsDrawnAsItsUtf8Twin) {
    start_wm();
    XcbPtr own = x->connect();
    ASSERT_TRUE(own);
    struct Case {
        const char* name;
        const char* type;
        std::string_view bytes;
        std::string_view text;  // as UTF-8
    };
    const Case cases[] = {
        {"STRING", "STRING", "Caf\xe9 \xfc" "ber na\xefve", "Café über naïve"},
        {"COMPOUND_TEXT of xterm", "COMPOUND_TEXT", XTERM_CAFE_NIHONGO, "Café 日本語"},
    };
    struct Pair {
        std::pair<xcb_window_t, xcb_window_t> wm_name, twin;
    };
    std::vector<Pair> pairs;
    int16_t y = 40;
    for (const Case& c : cases) {
        Pair p{titled(own.get(), "WM_NAME", c.type, c.bytes, 20, y),
               titled(own.get(), "_NET_WM_NAME", "UTF8_STRING", c.text, 500, y)};
        ASSERT_TRUE(p.wm_name.second && p.twin.second);
        pairs.push_back(p);
        y += 200;
    }
    focus_elsewhere(own.get());
    std::vector<std::vector<uint8_t>> drawn;
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Pair& p = pairs[i];
        std::vector<uint8_t> bar, twin;
        EXPECT_TRUE(wait_until([&] {
            bar = title_bar(p.wm_name.first, p.wm_name.second);
            twin = title_bar(p.twin.first, p.twin.second);
            return !bar.empty() && bar == twin;
        })) << "the title bar differs from its twin's\n" << x->log_text();
        drawn.push_back(twin);
    }
    // The bars show their texts: the two twins differ.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NE(drawn[0], drawn[1]);
}

// Programs that name their window only once it is mapped, in a request of
// their own after a round trip (as Xlib's XmbSetWMProperties interns its
// atoms first): each title bar shows the name, as a twin's named before its
// map. They name it while the manager frames them: stopped while they map,
// it takes all their map requests in one batch, and they name theirs once it
// has framed the first.
TEST_F(TitlesTest, ATitleSetJustAfterTheMapIsShown) {
    Child& wm = start_wm();
    XcbPtr own = x->connect();
    ASSERT_TRUE(own);
    const std::string_view title = "named late";
    // Side by side, so no frame covers another's title bar.
    auto slot = [](int i) { return std::pair{int16_t(20 + 210 * (i % 6)), int16_t(40 + 64 * (i / 6))}; };
    std::vector<xcb_window_t> late;
    for (int i = 1; i <= 60; ++i) late.push_back(placed(own.get(), slot(i).first, slot(i).second, 200, 24));
    wm.signal(SIGSTOP);
    for (xcb_window_t w : late) xcb_map_window(own.get(), w);
    free(xcb_get_input_focus_reply(own.get(), xcb_get_input_focus(own.get()), nullptr));
    wm.signal(SIGCONT);
    ASSERT_TRUE(wait_until([&] {
        auto parent = parent_of(conn(), late[0]);
        return parent && *parent != root();
    }, wait_timeout, 1ms)) << x->log_text();
    for (xcb_window_t w : late) {
        intern_atom(own.get(), "UTF8_STRING");
        xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(title.size()), title.data());
        xcb_flush(own.get());
    }
    std::vector<xcb_window_t> frames;
    for (xcb_window_t w : late) frames.push_back(frame_of(w, "a window named late"));
    auto [twin, twin_frame] = titled(own.get(), "WM_NAME", "STRING", title, slot(0).first, slot(0).second, 200, 24);
    ASSERT_NE(twin_frame, 0u);
    focus_elsewhere(own.get());

    std::vector<uint8_t> twin_bar;
    size_t unlike = 0;
    EXPECT_TRUE(wait_until([&] {
        twin_bar = title_bar(twin, twin_frame);
        unlike = 0;
        for (size_t i = 0; i < late.size(); ++i)
            if (twin_bar.empty() || title_bar(late[i], frames[i]) != twin_bar) ++unlike;
        return unlike == 0;
    })) << unlike << " of " << late.size() << " title bars do not show the title\n" << x->log_text();
}

// A real `xterm -T 'Café 日本語'` (its title only in a COMPOUND_TEXT WM_NAME)
// is titled so: a window rule on that title places it, and its title bar is
// drawn as that of a second xterm given the title in _NET_WM_NAME.
TEST_F(TitlesTest, XtermTitledInCompoundTextReadsRight) {
    const std::string title = "Café 日本語";
    start_wm("[[window-rule]]\ntitle = \"" + title + "\"\nx = 20\ny = 300\n");
    XcbPtr own = x->connect();
    ASSERT_TRUE(own);
    auto [twin, twin_frame] = framed_xterm("xterm-twin", {"-geometry", "40x4+500+300"});
    ASSERT_NE(twin_frame, 0u);
    xcb_change_property(own.get(), XCB_PROP_MODE_REPLACE, twin, intern_atom(own.get(), "_NET_WM_NAME"),
                        intern_atom(own.get(), "UTF8_STRING"), 8, uint32_t(title.size()), title.data());
    xcb_flush(own.get());

    auto [term, frame] = framed_xterm(title, {"-geometry", "40x4+500+40"});
    ASSERT_NE(frame, 0u);
    // The bytes the first test stores are what this xterm writes.
    auto* name = xcb_get_property_reply(
        conn(), xcb_get_property(conn(), 0, term, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024), nullptr);
    ASSERT_TRUE(name);
    const std::string written(static_cast<const char*>(xcb_get_property_value(name)),
                              size_t(xcb_get_property_value_length(name)));
    const xcb_atom_t type = name->type;
    free(name);
    EXPECT_EQ(type, intern_atom(conn(), "COMPOUND_TEXT"));
    EXPECT_EQ(written, XTERM_CAFE_NIHONGO);
    EXPECT_TRUE(wait_until([&] {
        auto g = geometry_of(conn(), frame);
        return g && g->x == 20 && g->y == 300;
    })) << "the rule on the title did not place it\n" << x->log_text();

    focus_elsewhere(own.get());
    std::vector<uint8_t> bar, twin_bar;
    EXPECT_TRUE(wait_until([&] {
        bar = title_bar(term, frame);
        twin_bar = title_bar(twin, twin_frame);
        return !bar.empty() && bar == twin_bar;
    })) << "the title bar differs from its twin's\n" << x->log_text();
}

}  // namespace
}  // namespace halvane::e2e
