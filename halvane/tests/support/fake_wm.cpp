/*
 * Builds each request-order test on a Wm driven through the recording fake connection. SetUp gives
 * every test a private configuration directory and sends the Wm's log messages into log_lines. It
 * then creates the stack marks and the focus park and clears the fake's log, so a test sees only
 * the requests its own steps cause. managed and no_input add a window to the fake, manage it and
 * end the batch, as the event loop would.
 */
#include "support/fake_wm.h"

#include <cstdlib>

#include <fmt/format.h>

#include "log.h"

namespace halvane::wm {

std::string hex(uint32_t v) { return fmt::format("0x{:x}", v); }

void FakeWmTest::SetUp() {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "wm-fake-XXXXXX").string();
    // mkdtemp rewrites the X's in tmpl in place and returns that buffer, which dir copies.
    dir = ::mkdtemp(tmpl.data());
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    log::set_filter("debug");
    log::set_sink([this](log::Level, std::string_view, std::string_view message) { log_lines.emplace_back(message); });
    // fake keeps a raw pointer to the connection the Wm now owns; it stays valid only until
    // TearDown resets wm.
    auto c = std::make_unique<x::FakeConn>();
    fake = c.get();
    auto created = Wm::create_with(std::move(c));
    ASSERT_TRUE(created) << created.error().message;
    wm = std::move(*created);
    wm->monitors = {{"screen", 0, 0, 1920, 1080, true}};
    // Titles are read as soon as they change unless a test says otherwise.
    wm->title_interval = std::chrono::milliseconds(0);
    // What set-up makes first: frames are stacked between these.
    auto marks = wm->create_stack_marks();
    ASSERT_TRUE(marks) << marks.error().message;
    auto park = wm->create_focus_park();
    ASSERT_TRUE(park) << park.error().message;
    // Clearing here hides the set-up requests from every test's trace.
    fake->clear_log();
}

void FakeWmTest::TearDown() {
    // The Wm is destroyed while the sink still points at this fixture, so the lines it logs while
    // shutting down land in log_lines, not nowhere.
    wm.reset();
    log::set_sink({});
    std::filesystem::remove_all(dir);
}

x::Window FakeWmTest::managed(x::Geometry g) {
    x::Window w = fake->add_window(g);
    auto r = wm->manage_window(w);
    EXPECT_TRUE(r) << r.error().message;
    // What the event loop does after the batch that managed it.
    auto e = wm->end_batch();
    EXPECT_TRUE(e) << e.error().message;
    return w;
}

x::Window FakeWmTest::no_input(x::Geometry g) {
    x::Window w = fake->add_window(g);
    // Per the header, these hint values mark the input field present and false, which makes the
    // window one that takes no keys.
    fake->set_property32(w, x::atom::WM_HINTS, x::atom::WM_HINTS, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    auto r = wm->manage_window(w);
    EXPECT_TRUE(r) << r.error().message;
    auto e = wm->end_batch();
    EXPECT_TRUE(e) << e.error().message;
    return w;
}

bool FakeWmTest::logged(std::string_view text) const {
    for (const auto& l : log_lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace halvane::wm
