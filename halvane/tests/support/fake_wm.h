#pragma once
// Fixture for request-order tests: a Wm over the recording fake connection,
// one 1920x1080 monitor, a private configuration directory, and the log
// lines it writes kept for assertions.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "wm/wm.h"
#include "x/fake_conn.h"

namespace halvane::wm {

std::string hex(uint32_t v);

class FakeWmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new top-level window of the fake, managed.
    x::Window managed(x::Geometry g = {0, 24, 100, 50, 400, 300, 0});
    // The same for a window that takes no keys: WM_HINTS with the input field
    // false, and no WM_TAKE_FOCUS.
    x::Window no_input(x::Geometry g);
    x::Window frame_of(x::Window w) { return wm->group_of_window(w)->frame; }
    Group& group_of(x::Window w) { return *wm->group_of_window(w); }
    // The restack that puts a frame on top of the manager's frames, and the
    // two that put it under them all (the floor to the bottom, the frame on it).
    std::string raised(x::Window frame) const {
        return "ConfigureWindow " + hex(frame) + " sibling=" + hex(wm->stack_ceiling) + " stack_mode=1";
    }
    // The restack that puts a frame directly under another.
    static std::string put_under(x::Window frame, x::Window sibling) {
        return "ConfigureWindow " + hex(frame) + " sibling=" + hex(sibling) + " stack_mode=1";
    }
    std::vector<std::string> lowered(x::Window frame) const {
        return {"ConfigureWindow " + hex(wm->stack_floor) + " stack_mode=1",
                "ConfigureWindow " + hex(frame) + " sibling=" + hex(wm->stack_floor) + " stack_mode=0"};
    }
    // Whether a log line with this text was written since the last clear.
    bool logged(std::string_view text) const;

    std::filesystem::path dir;
    x::FakeConn* fake = nullptr;
    std::unique_ptr<Wm> wm;
    std::vector<std::string> log_lines;
};

}  // namespace halvane::wm
