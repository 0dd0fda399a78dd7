// Reconfigure with real clients: an edited config.toml and a new theme link
// repaint every frame, the root and the title bars in place, in the same
// process; a config.toml with an error shows the warnings banner while the
// other files still apply; turning the pager off and on again; a wallpaper
// another program set survives a reload that leaves the background alone.
#include <string>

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
        ASSERT_TRUE(x->wait_for_log("halvane", "entering event loop")) << x->log_text();
    }
    void reload() {
        const size_t before = count("config reloaded");
        auto r = x->run({"xdotool", "key", "super+r"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(wait_until([&] { return count("config reloaded") > before; }, 10s)) << x->log_text();
    }
    size_t count(std::string_view text) {
        std::string log = x->log_text();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    bool pixel_is(xcb_window_t w, int16_t px, int16_t py, uint32_t want) {
        return wait_until([&] { return pixel_at(conn(), w, px, py) == want; }, 10s);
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
    EXPECT_TRUE(wait_until([&] { return fs::exists(mark); }, 10s)) << x->log_text();
}

TEST_F(ReconfigureTest, PagerOffAndOnAgain) {
    start("");
    ASSERT_TRUE(wait_until([&] { return pager_strips() == 1; }, 10s));
    write_file(x->config_dir() / "config.toml", "pager = false\n");
    reload();
    EXPECT_TRUE(wait_until([&] { return pager_strips() == 0; }, 10s));
    write_file(x->config_dir() / "config.toml", "pager = true\n");
    reload();
    EXPECT_TRUE(wait_until([&] { return pager_strips() == 1; }, 10s));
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

}  // namespace
}  // namespace halvane::e2e
