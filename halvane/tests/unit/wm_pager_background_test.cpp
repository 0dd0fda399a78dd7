// Pager strips and the root background as rules: which cells a strip shows
// and what a click on it hits; which entries are images, the layout key, how
// an image covers its monitor, the upload bands and the commands a refresh
// starts.
#include <fstream>

#include <gtest/gtest.h>

#include "wm/model/background.h"
#include "wm/model/desktops.h"
#include "wm/model/pager.h"

using namespace halvane;
using namespace halvane::wm;
using config::DesktopLayout;

namespace {

TEST(PagerCells, LabelsHiddenDormantAndTheLitCell) {
    DesktopLayout l;
    l.count = 4;
    l.names = {"web", "mail"};
    const std::vector<uint64_t> all{0, 1, 2, 3};
    PagerCells c = workspace::pager_cells(all, 2, l, desktop_facts({true}));
    EXPECT_EQ(c.labels, (std::vector<std::string>{"web", "mail", "3", "4"}));
    EXPECT_EQ(c.current, 2u);

    // The current desktop hidden: the first cell is lit.
    l.hidden = {2};
    c = workspace::pager_cells(all, 2, l, desktop_facts({true}));
    EXPECT_EQ(c.desktops, (std::vector<uint64_t>{0, 1, 3}));
    EXPECT_EQ(c.current, 0u);

    // A folded block's desktops show only while a group is on them.
    DesktopLayout blocks;
    blocks.count = 6;
    blocks.names = {"1", "2", "3", "4", "", "x"};
    blocks.monitor_sets = {{"HDMI-1", 4, 2}};
    const std::vector<uint64_t> six{0, 1, 2, 3, 4, 5};
    c = workspace::pager_cells(six, 0, blocks, desktop_facts({true, false}, {false, false, false, false, false, true}));
    EXPECT_EQ(c.desktops, (std::vector<uint64_t>{0, 1, 2, 3, 5}));
    EXPECT_EQ(c.labels.back(), "x");
    c = workspace::pager_cells(six, 4, blocks, desktop_facts({true, false}, {false, false, false, false, true, false}));
    EXPECT_EQ(c.labels.back(), "");  // an empty name stays empty
    EXPECT_EQ(c.current, 4u);
}

TEST(PagerCells, StripSitsOnTheMonitorsBottomEdge) {
    EXPECT_EQ(workspace::pager_strip_y(Rect{0, 0, 1920, 1080}), 1058);
    EXPECT_EQ(workspace::pager_strip_y(Rect{0, 32760, 100, 100}), 32767);
}

TEST(PagerCells, CellAt) {
    const std::vector<PagerWindow> strips{{{{0, 0, 34, 22}, {34, 0, 34, 22}}, {0, 2}, 0, 0x100},
                                          {{{0, 0, 34, 22}, {34, 0, 34, 22}}, {4}, 1, 0x200}};
    struct Case {
        uint32_t window;
        int16_t x, y;
        std::optional<uint64_t> want;
    };
    for (const Case& c : {Case{0x100, 0, 0, 0}, Case{0x100, 34, 21, 2}, Case{0x100, 68, 0, std::nullopt},
                          Case{0x100, 10, 22, std::nullopt}, Case{0x100, -1, 0, std::nullopt},
                          Case{0x200, 40, 5, std::nullopt},  // no desktop stored for that cell
                          Case{0x300, 0, 0, std::nullopt}})
        EXPECT_EQ(workspace::pager_cell_at(strips, c.window, c.x, c.y), c.want) << c.window << " " << c.x;
}

TEST(Background, KeyCanvasAndBands) {
    const std::vector<BackgroundRegion> regions{{Rect{0, 0, 1920, 1080}, "/a.png"},
                                                {Rect{1920, 0, 1920, 1080}, std::nullopt}};
    EXPECT_EQ(background_key(regions), "0,0,1920,1080=/a.png;1920,0,1920,1080=");

    const std::vector<Rect> mixed{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(background_canvas_size(mixed), (std::pair<uint16_t, uint16_t>{3200, 1080}));
    EXPECT_EQ(background_canvas_size({}), (std::pair<uint16_t, uint16_t>{1, 1}));

    EXPECT_EQ(background_band_rows(3200), 16u);
    EXPECT_EQ(background_band_rows(60000), 1u);
    EXPECT_EQ(background_band_rows(1), 51200u);
}

TEST(Background, CoverScaling) {
    CoverFit f = cover_fit(Rect{0, 0, 1920, 1080}, 1000, 500);
    EXPECT_FLOAT_EQ(f.scale, 2.16f);
    EXPECT_FLOAT_EQ(f.tx, -120.0f);
    EXPECT_FLOAT_EQ(f.ty, 0.0f);
    // A tall image on the second monitor: width decides, centred vertically.
    f = cover_fit(Rect{1920, 0, 1280, 1024}, 640, 1024);
    EXPECT_FLOAT_EQ(f.scale, 2.0f);
    EXPECT_FLOAT_EQ(f.tx, 1920.0f);
    EXPECT_FLOAT_EQ(f.ty, -512.0f);
    // A monitor of no size still gets a finite fit.
    f = cover_fit(Rect{0, 0, 0, 0}, 10, 10);
    EXPECT_FLOAT_EQ(f.mw, 1.0f);
    EXPECT_FLOAT_EQ(f.scale, 0.1f);
}

class BackgroundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("halvane-bg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "Wall.PNG") << "x";
        std::filesystem::create_directories(dir / "dir.png");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string at(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(BackgroundFiles, ImageOrCommand) {
    EXPECT_TRUE(workspace::is_png_background(at("Wall.PNG")));
    EXPECT_FALSE(workspace::is_png_background(at("missing.png")));  // a command, then
    EXPECT_FALSE(workspace::is_png_background(at("dir.png")));
    EXPECT_FALSE(workspace::is_png_background("xsetroot -solid red"));
    EXPECT_FALSE(workspace::is_png_background(""));
}

TEST_F(BackgroundFiles, CommandsOfShownDesktopsOnce) {
    const std::vector<std::string> backgrounds{"run-a", at("Wall.PNG"), "run-a", "", "run-b"};
    EXPECT_EQ(background_commands(std::vector<uint64_t>{0, 2, 4, 1, 3, 9}, backgrounds),
              (std::vector<std::string>{"run-a", "run-b"}));
    EXPECT_TRUE(background_commands(std::vector<uint64_t>{1}, backgrounds).empty());
}

}  // namespace
