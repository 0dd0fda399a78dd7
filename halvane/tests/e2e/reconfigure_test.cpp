// Reconfigure with real clients: an edited config.toml and a new theme link
// repaint every frame, the root and the title bars in place, in the same
// process; a config.toml with an error shows the warnings banner while the
// other files still apply, a parse error's lines from the first; turning the
// pager off and on again; a wallpaper another program set survives a reload
// that leaves the background alone; a file with a typo keeps what it gave at
// its last good reading.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <xcb/xtest.h>

#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

class ReconfigureTest : public WmTest {
protected:
    XServer::Options server_options() const override { return {.width = 1920, .height = 1080}; }

    // Starts with Super+r bound to reconfigure and waits for the loop.
    void start(std::string_view config_toml, std::string_view more_keys = {}) {
        write_file(x->config_dir() / "keys.toml",
                   std::string("[keys]\n\"Super+r\" = \"reconfigure\"\n") + std::string(more_keys));
        wm = &start_wm(config_toml);
        ASSERT_TRUE(x->wait_for_start(*wm));
    }
    void reload() {
        const size_t before = count("config reloaded");
        auto r = x->run({"xdotool", "key", "super+r"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(wait_until([&] { return count("config reloaded") > before; })) << x->log_text();
        // The line is written before what the reload sends goes out: a
        // pixel it leaves as it was would be looked at too soon.
        handled_by_wm(conn());
    }
    // The warnings banner once it is shown (its background at the top of the
    // screen), saved as a screenshot to look at (kept in HALVANE_KEEP_SHOTS).
    std::optional<Popup> shown_banner(const char* shot_name) {
        std::optional<Popup> banner;
        wait_until([&] {
            for (const Popup& p : shown_popups(conn()))
                if (p.y == 4 && pixel_at(conn(), p.window, 2, 2) == 0x802020u) banner = p;
            return banner.has_value();
        });
        const fs::path shot = x->root() / shot_name;
        EXPECT_TRUE(x->screenshot(shot));
        if (const char* keep = getenv("HALVANE_KEEP_SHOTS"))
            fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);
        return banner;
    }
    size_t count(std::string_view text) {
        std::string log = x->log_text();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    bool pixel_is(xcb_window_t w, int16_t px, int16_t py, uint32_t want) {
        return wait_until([&] { return pixel_at(conn(), w, px, py) == want; });
    }
    size_t pager_strips() {
        std::string out = x->output({"xwininfo", "-root", "-children"});
        size_t n = 0;
        for (size_t at = out.find("x22+0+1058"); at != std::string::npos; at = out.find("x22+0+1058", at + 1)) ++n;
        return n;
    }
    Child* wm = nullptr;
};

TEST_F(ReconfigureTest, EditedColoursAndThemeRepaintInPlace) {
    start("border-width = 4\nborder-color = \"#102030\"\nborder-color-focused = \"#405060\"\n");
    auto [a, frame_a] = framed_xterm("reconf-a", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("reconf-b", {"-geometry", "40x10+700+100"});
    ASSERT_NE(frame_b, 0u);
    ASSERT_TRUE(wait_until([&] { return active_window() == b; })) << x->log_text();
    // The left border, half-way down.
    const int16_t y = 60;
    ASSERT_TRUE(pixel_is(frame_a, 1, y, 0x102030)) << x->log_text();
    ASSERT_TRUE(pixel_is(frame_b, 1, y, 0x405060));
    const pid_t pid = wm->pid();

    write_file(x->config_dir() / "config.toml",
               "border-width = 4\nborder-color = \"#a0b0c0\"\nborder-color-focused = \"#d0e0f0\"\n");
    fs::remove(x->config_dir() / "theme.toml");
    fs::create_symlink(x->config_dir() / "themes" / "autumn.toml", x->config_dir() / "theme.toml");
    reload();
    EXPECT_TRUE(pixel_is(frame_a, 1, y, 0xa0b0c0)) << x->log_text();
    EXPECT_TRUE(pixel_is(frame_b, 1, y, 0xd0e0f0));
    // The theme's desktop colour reaches the root; its title bar the frames.
    EXPECT_TRUE(pixel_is(root(), 1500, 600, 0x2b1a10));
    EXPECT_TRUE(pixel_is(frame_a, 4, 4, 0x4a2a17)) << std::hex << pixel_at(conn(), frame_a, 4, 4).value_or(0);
    EXPECT_TRUE(wm->running());
    EXPECT_EQ(wm->pid(), pid);
    EXPECT_EQ(x->run({"xdotool", "search", "--name", "reconf-a"}).status, 0);
}

TEST_F(ReconfigureTest, ErrorInConfigShowsBannerAndOtherFilesApply) {
    const fs::path mark = x->root() / "bound-after-reload";
    start("border-width = 2\n");
    write_file(x->config_dir() / "config.toml", "border-width = \"wide\"\n");
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+r\" = \"reconfigure\"\n\"Super+t\" = \"spawn:touch " + mark.string() + "\"\n");
    reload();
    // The banner names the file and the key, and is on screen: its red band
    // at the top centre.
    const std::string log = x->log_text();
    const size_t at = log.find("showing banner: ⚠ Halvane: ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string banner = log.substr(at);
    EXPECT_NE(banner.find("config.toml"), std::string::npos) << banner;
    EXPECT_NE(banner.find("border-width"), std::string::npos) << banner;
    EXPECT_TRUE(pixel_is(root(), 960, 6, 0x802020)) << log;
    auto r = x->run({"xdotool", "key", "super+t"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(wait_until([&] { return fs::exists(mark); })) << x->log_text();
}

// A parse error spans several lines (the problem, the source line, the caret,
// the reason). The banner shows them from the first, a row each: the first
// row holds the first line, naming the file, which is the longest by far.
TEST_F(ReconfigureTest, AParseErrorShowsInTheBannerFromItsFirstLine) {
    start("");
    write_file(x->config_dir() / "config.toml", "[titlebar]\nheight = = 3\n");
    reload();
    const std::string marker = "showing banner: ⚠ Halvane: config.toml not loaded";
    ASSERT_TRUE(x->wait_for_log("halvane", marker)) << x->log_text();
    // The message's lines, as logged: up to the next log line, blank ones at
    // the end left out.
    const std::string log = x->log_text();
    std::istringstream logged(log.substr(log.find(marker)));
    std::vector<std::string> lines;
    static const std::regex log_line("^\\d{4}-\\d\\d-\\d\\dT");
    for (std::string line; std::getline(logged, line);) {
        if (!lines.empty() && std::regex_search(line, log_line)) break;
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_GE(lines.size(), 4u) << log;
    const int rows = int(lines.size());
    const std::optional<Popup> banner = shown_banner("banner-lines.png");
    ASSERT_TRUE(banner) << x->log_text();

    // "TOML parse error at line 2, column 10", "  |", "2 | height = = 3",
    // "  |          ^" and the reason: a row of 26 pixels each.
    ASSERT_EQ(banner->height, rows * 26) << log;
    auto* img = xcb_get_image_reply(conn(),
                                    xcb_get_image(conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, banner->window, 0, 0,
                                                  uint16_t(banner->width), uint16_t(banner->height), ~0u),
                                    nullptr);
    ASSERT_TRUE(img);
    ASSERT_EQ(xcb_get_image_data_length(img), banner->width * banner->height * 4);
    const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    // The right-most text pixel of each row, -1 for none.
    std::vector<int> reach;
    for (int row = 0; row < rows; ++row) {
        int right = -1;
        for (int y = row * 26; y < row * 26 + 26; ++y)
            for (int x0 = 0; x0 < banner->width; ++x0)
                if ((px[y * banner->width + x0] & 0xFFFFFF) != 0x802020) right = std::max(right, x0);
        reach.push_back(right);
    }
    free(img);
    for (int row = 0; row < rows; ++row) EXPECT_GE(reach[size_t(row)], 0) << "row " << row << " is empty";
    EXPECT_GT(reach[0], banner->width / 2) << "the first row holds the long first line";
    for (int row = 1; row < rows; ++row) EXPECT_LT(reach[size_t(row)], reach[0]) << "row " << row;
}

// The carets under a quoted line point at the column the error names: the
// string after a long key and a run of blanks, in a file with CRLF line ends.
TEST_F(ReconfigureTest, TheBannerCaretStandsUnderTheNamedColumn) {
    start("");
    write_file(x->config_dir() / "config.toml", "pager = true\r\ntitlebar.font-size =            \"big\"\r\n");
    reload();
    ASSERT_TRUE(x->wait_for_log("halvane", "showing banner: ⚠ Halvane: config.toml not loaded")) << x->log_text();
    ASSERT_NE(x->log_text().find("2 | titlebar.font-size =            \"big\""), std::string::npos) << x->log_text();
    const std::optional<Popup> banner = shown_banner("banner-caret.png");
    ASSERT_TRUE(banner) << x->log_text();
    // Rows: the problem, the bar, the quoted line, the carets, the reason.
    ASSERT_GE(banner->height, 5 * 26) << x->log_text();
    auto* img = xcb_get_image_reply(conn(),
                                    xcb_get_image(conn(), XCB_IMAGE_FORMAT_Z_PIXMAP, banner->window, 0, 0,
                                                  uint16_t(banner->width), uint16_t(banner->height), ~0u),
                                    nullptr);
    ASSERT_TRUE(img);
    const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    // The first ink after the widest run of empty columns of a row: the
    // opening quote in the quoted line, the first caret in the caret line.
    auto ink_after_gap = [&](int row) {
        int best = -1, widest = 0, last = -1;
        for (int x0 = 0; x0 < banner->width; ++x0) {
            bool ink = false;
            for (int y = row * 26; y < row * 26 + 26 && !ink; ++y)
                ink = (px[y * banner->width + x0] & 0xFFFFFF) != 0x802020;
            if (!ink) continue;
            if (last >= 0 && x0 - last > widest) widest = x0 - last, best = x0;
            last = x0;
        }
        return best;
    };
    const int quote = ink_after_gap(2), caret = ink_after_gap(3);
    free(img);
    ASSERT_GT(quote, 0) << "the quoted line's row is empty";
    EXPECT_NEAR(caret, quote, 3) << "see " << (x->root() / "banner-caret.png");
}

TEST_F(ReconfigureTest, PagerOffAndOnAgain) {
    start("");
    ASSERT_TRUE(wait_until([&] { return pager_strips() == 1; }));
    write_file(x->config_dir() / "config.toml", "pager = false\n");
    reload();
    EXPECT_TRUE(wait_until([&] { return pager_strips() == 0; }));
    write_file(x->config_dir() / "config.toml", "pager = true\n");
    reload();
    EXPECT_TRUE(wait_until([&] { return pager_strips() == 1; }));
}

TEST_F(ReconfigureTest, WallpaperOfAnotherProgramSurvivesAReload) {
    start("desktop-color = \"#203040\"\n");
    ASSERT_TRUE(pixel_is(root(), 1500, 600, 0x203040)) << x->log_text();
    // A solid picture in the plain format every image loader reads.
    const fs::path picture = x->root() / "wall.ppm";
    std::string ppm = "P6\n64 64\n255\n";
    for (int i = 0; i < 64 * 64; ++i) ppm += "\xc0\x80\x40";
    write_file(picture, ppm);
    auto r = x->run({"feh", "--no-fehbg", "--bg-fill", picture.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(pixel_is(root(), 1500, 600, 0xc08040));

    reload();
    EXPECT_TRUE(pixel_is(root(), 1500, 600, 0xc08040)) << x->log_text();
    // A changed desktop colour is a changed background: it is painted.
    write_file(x->config_dir() / "config.toml", "desktop-color = \"#405060\"\n");
    reload();
    EXPECT_TRUE(pixel_is(root(), 1500, 600, 0x405060)) << x->log_text();
}

// Fewer desktops after a reload: a window on one that is gone moves to the
// last one left, where the pager and desktop switching reach it, and the
// work area holds one rectangle per desktop.
TEST_F(ReconfigureTest, FewerDesktopsMoveWindowsOntoTheLastOneLeft) {
    start("[workspaces]\ncount = 4\n");
    auto [w, frame] = framed_xterm("far-away");
    ASSERT_NE(frame, 0u);
    ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(w), "-t", "3"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{3}; }));
    ASSERT_EQ(property_u32(conn(), root(), "_NET_WORKAREA").size(), 16u);

    write_file(x->config_dir() / "config.toml", "[workspaces]\ncount = 2\n");
    reload();
    EXPECT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{1}; }))
        << x->log_text();
    EXPECT_EQ(property_u32(conn(), root(), "_NET_NUMBER_OF_DESKTOPS"), std::vector<uint32_t>{2});
    EXPECT_EQ(property_u32(conn(), root(), "_NET_WORKAREA").size(), 8u);
    ASSERT_EQ(x->run({"wmctrl", "-s", "1"}).status, 0);
    EXPECT_TRUE(wait_until([&] { return viewable(conn(), frame); })) << "the window cannot be reached";
}

// A typo in config.toml leaves what the file gave at its last good reading
// in force: the desktop count, the windows on the desktops past the built-in
// four and the desktop shown all stay; once mended, only what the user
// changed (the border colour) changes.
TEST_F(ReconfigureTest, ATypoInConfigKeepsItsLastGoodSettings) {
    const std::string desktops = "[workspaces]\ncount = 6\n";
    start("border-width = 4\nborder-color = \"#102030\"\nborder-color-focused = \"#102030\"\n" + desktops);
    auto [a, frame_a] = framed_xterm("on-five", {"-geometry", "40x10+100+100"});
    auto [b, frame_b] = framed_xterm("on-six", {"-geometry", "40x10+700+100"});
    ASSERT_NE(frame_b, 0u);
    for (auto [w, d] : {std::pair{a, 4u}, {b, 5u}}) {
        ASSERT_EQ(x->run({"wmctrl", "-i", "-r", std::to_string(w), "-t", std::to_string(d)}).status, 0);
        ASSERT_TRUE(wait_until([&] { return property_u32(conn(), w, "_NET_WM_DESKTOP") == std::vector<uint32_t>{d}; }))
            << x->log_text();
    }
    ASSERT_EQ(x->run({"wmctrl", "-s", "4"}).status, 0);
    ASSERT_TRUE(wait_until([&] { return property_u32(conn(), root(), "_NET_CURRENT_DESKTOP") == std::vector<uint32_t>{4}; }));
    ASSERT_TRUE(pixel_is(frame_a, 1, 60, 0x102030)) << x->log_text();
    auto unchanged = [&](const char* when) {
        EXPECT_EQ(property_u32(conn(), root(), "_NET_NUMBER_OF_DESKTOPS"), std::vector<uint32_t>{6}) << when;
        EXPECT_EQ(property_u32(conn(), a, "_NET_WM_DESKTOP"), std::vector<uint32_t>{4}) << when;
        EXPECT_EQ(property_u32(conn(), b, "_NET_WM_DESKTOP"), std::vector<uint32_t>{5}) << when;
        EXPECT_EQ(property_u32(conn(), root(), "_NET_CURRENT_DESKTOP"), std::vector<uint32_t>{4}) << when;
        EXPECT_TRUE(viewable(conn(), frame_a)) << when;
    };

    // A missing closing quote.
    write_file(x->config_dir() / "config.toml",
               "border-width = 4\nborder-color = \"#102030\nborder-color-focused = \"#102030\"\n" + desktops);
    reload();
    ASSERT_TRUE(x->wait_for_log("halvane", "showing banner: ⚠ Halvane: config.toml not loaded")) << x->log_text();
    unchanged("while the typo stands");
    EXPECT_TRUE(pixel_is(frame_a, 1, 60, 0x102030)) << x->log_text();

    write_file(x->config_dir() / "config.toml",
               "border-width = 4\nborder-color = \"#405060\"\nborder-color-focused = \"#405060\"\n" + desktops);
    reload();
    unchanged("once mended");
    EXPECT_TRUE(pixel_is(frame_a, 1, 60, 0x405060)) << x->log_text();
}

// A typo in keys.toml or menu.toml keeps the user's bindings and menu rows
// acting while it stands, and after it is mended.
TEST_F(ReconfigureTest, ATypoInKeysOrMenuKeepsTheirLastGoodSettings) {
    const fs::path by_key = x->root() / "by-key", by_row = x->root() / "by-row";
    const std::string keys = "\"Super+t\" = \"spawn:touch " + by_key.string() + "\"\n";
    const std::string menu = "[[menu]]\nlabel = \"Mark\"\ncommand = \"touch " + by_row.string() + "\"\n";
    write_file(x->config_dir() / "menu.toml", menu);
    start("", keys);
    // Super+t, and the first row of the root menu chosen by keys (the menu
    // opens at the pointer, which no other popup touches).
    auto both_act = [&](const char* when) {
        fs::remove(by_key);
        fs::remove(by_row);
        auto r = x->run({"xdotool", "key", "super+t"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(wait_until([&] { return fs::exists(by_key); })) << when << "\n" << x->log_text();
        ASSERT_EQ(x->run({"xdotool", "mousemove", "1500", "800", "click", "3"}).status, 0);
        std::optional<Popup> menu_popup;
        ASSERT_TRUE(wait_until([&] {
            for (const Popup& p : shown_popups(conn()))
                if (p.x == 1500) menu_popup = p;
            return menu_popup.has_value();
        })) << when << "\n" << x->log_text();
        // Off the menu nothing is highlighted; Down then takes the first row.
        ASSERT_EQ(x->run({"xdotool", "mousemove", "10", "10"}).status, 0);
        ASSERT_EQ(x->run({"xdotool", "key", "Down", "Return"}).status, 0);
        EXPECT_TRUE(wait_until([&] { return fs::exists(by_row); })) << when << "\n" << x->log_text();
        ASSERT_TRUE(wait_until([&] {
            for (const Popup& p : shown_popups(conn()))
                if (p.window == menu_popup->window) return false;
            return true;
        }));
    };
    both_act("at start");
    if (HasFatalFailure()) return;

    // An unclosed string in each.
    write_file(x->config_dir() / "keys.toml",
               "[keys]\n\"Super+r\" = \"reconfigure\"\n" + keys + "\"Super+y\" = \"close\n");
    write_file(x->config_dir() / "menu.toml", "[[menu]]\nlabel = \"Mark\ncommand = \"true\"\n");
    reload();
    const std::string log = x->log_text();
    EXPECT_NE(log.find("keys.toml not loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("menu.toml not loaded"), std::string::npos) << log;
    both_act("while the typos stand");
    if (HasFatalFailure()) return;

    write_file(x->config_dir() / "keys.toml", "[keys]\n\"Super+r\" = \"reconfigure\"\n" + keys);
    write_file(x->config_dir() / "menu.toml", menu);
    reload();
    both_act("once mended");
}

// New desktop names reach panels and pagers at a reload, each one name: a
// NUL or another control character inside it is left out.
TEST_F(ReconfigureTest, NewDesktopNamesArePublishedCleaned) {
    start("[workspaces]\ncount = 3\nnames = [\"one\", \"two\", \"three\"]\n");
    // wmctrl -d ends each desktop's line with its name.
    auto names = [&] {
        std::vector<std::string> out;
        std::istringstream lines(x->output({"wmctrl", "-d"}));
        for (std::string line; std::getline(lines, line);)
            if (auto at = line.rfind("  "); at != std::string::npos) out.push_back(line.substr(at + 2));
        return out;
    };
    ASSERT_TRUE(wait_until([&] { return names() == std::vector<std::string>{"one", "two", "three"}; }))
        << x->output({"wmctrl", "-d"});
    write_file(x->config_dir() / "config.toml",
               "[workspaces]\ncount = 3\nnames = [\"alpha\", \"b\\u0000eta\", \"gam\\tma\"]\n");
    reload();
    EXPECT_TRUE(wait_until([&] { return names() == std::vector<std::string>{"alpha", "beta", "gamma"}; }))
        << x->output({"wmctrl", "-d"}) << x->log_text();
}

// Resident memory of a process in kB, 0 when it cannot be read.
size_t rss_kb(pid_t pid) {
    std::ifstream in(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
    return 0;
}

// The key code whose first key symbol is this one; 0 for none.
xcb_keycode_t keycode_of(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const uint8_t first = setup->min_keycode, count = uint8_t(setup->max_keycode - first + 1);
    auto* r = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr);
    xcb_keycode_t found = 0;
    if (r && r->keysyms_per_keycode > 0) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        for (int k = 0; k < count && !found; ++k)
            if (syms[k * r->keysyms_per_keycode] == sym) found = xcb_keycode_t(first + k);
    }
    free(r);
    return found;
}

// Every reload names another font size: what the renderer built for the old
// one (descriptions, shaped lines, fonts) must go with it. The text engine
// keeps a fixed number of unused fonts of its own, so the memory settles
// once that many sizes have come and gone, and then stays.
TEST_F(ReconfigureTest, MemoryStaysFlatOverManyReloads) {
    // Freed memory goes back to the allocator at once instead of waiting in
    // the sanitizer's quarantine, which would look like growth.
    const std::string asan = env_get(x->env(), "ASAN_OPTIONS").value_or("");
    x->set_env("ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=0");
    start("");
    framed_xterm("reload-memory", {"-geometry", "60x10+100+100"});
    auto config = [&](int i) {
        write_file(x->config_dir() / "config.toml", fmt::format("[titlebar]\nfont-size = {:.2f}\n", 10 + i / 100.0));
    };
    // Super+r pressed through the test's own connection: the round trip
    // through the manager after it on the same connection returns once the
    // reload is done. Five hundred reloads on a loaded machine leave no time
    // for a program started and a log read for each.
    const xcb_keycode_t super = keycode_of(conn(), 0xffeb), r = keycode_of(conn(), 'r');
    ASSERT_TRUE(super && r);
    auto press_reload = [&] {
        for (auto [type, key] : {std::pair{XCB_KEY_PRESS, super}, {XCB_KEY_PRESS, r}, {XCB_KEY_RELEASE, r},
                                 {XCB_KEY_RELEASE, super}})
            xcb_test_fake_input(conn(), uint8_t(type), key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        handled_by_wm(conn());
    };
    std::vector<size_t> rss;  // after 10, 300 and 500 reloads
    // The reloads are counted by their log lines, and past forty lines a
    // second from one place the log counts lines instead of writing them: at
    // most one reload in 30 ms.
    auto next = std::chrono::steady_clock::now();
    for (int i = 1; i <= 500; ++i) {
        config(i);
        std::this_thread::sleep_until(next);
        next = std::chrono::steady_clock::now() + 30ms;
        press_reload();
        if (HasFailure()) return;
        if (i == 10 || i == 300 || i == 500) {
            ASSERT_EQ(count("config reloaded"), size_t(i)) << x->log_text();
            rss.push_back(rss_kb(wm->pid()));
        }
    }
    RecordProperty("rss_kb_after_10_300_500", fmt::format("{} {} {}", rss[0], rss[1], rss[2]));
    std::cout << "resident kB after 10, 300 and 500 reloads: " << rss[0] << " " << rss[1] << " " << rss[2] << "\n";
    ASSERT_GT(rss[0], 0u);
    // Held per reload, 200 reloads would add megabytes.
    EXPECT_LT(rss[2], rss[1] + 1024) << rss[1] << " kB after 300 reloads, " << rss[2] << " kB after 500";
}

}  // namespace
}  // namespace halvane::e2e
