#pragma once
// An InputPort that records what the injector sends, and can be told to fail.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "sofara-pad/src/injector.h"

namespace pad_test {

struct Sent {
    std::vector<std::string> log;
    // The 1-based number of the fake_input call that fails, and every one after it.
    std::optional<size_t> fail_from;
    size_t inputs = 0;
    // XKB's group state the port answers, and a keyboard it reads once as
    // changed.
    halvane::keys::GroupState group;
    std::optional<halvane::keys::Keymap> changed;
};

class RecordingPort final : public halvane::pad::InputPort {
public:
    explicit RecordingPort(Sent& sent) : s_(sent) {}
    halvane::Result<void> fake_input(uint8_t type, uint8_t detail, int16_t x, int16_t y) override {
        ++s_.inputs;
        if (s_.fail_from && s_.inputs >= *s_.fail_from) return halvane::fail("connection broken");
        static const char* names[] = {"?", "?", "KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease", "Motion"};
        if (type == halvane::pad::MOTION_NOTIFY) s_.log.push_back(fmt::format("Motion {} {}", x, y));
        else s_.log.push_back(fmt::format("{} {}", names[type], detail));
        return {};
    }
    halvane::Result<void> sync() override {
        if (s_.fail_from && s_.inputs >= *s_.fail_from) return halvane::fail("connection broken");
        s_.log.push_back("sync");
        return {};
    }
    halvane::Result<void> flush() override {
        s_.log.push_back("flush");
        return {};
    }
    void pause(std::chrono::milliseconds d) override { s_.log.push_back(fmt::format("pause {}", d.count())); }
    halvane::Result<void> check_connection() override {
        if (s_.fail_from && s_.inputs >= *s_.fail_from) return halvane::fail("connection broken");
        return {};
    }
    halvane::Result<halvane::keys::GroupState> group_state() override {
        s_.log.push_back("group-state");
        return s_.group;
    }
    halvane::Result<void> lock_group(uint8_t group) override {
        s_.log.push_back(fmt::format("lock-group {}", group));
        return {};
    }
    halvane::Result<std::optional<halvane::keys::Keymap>> changed_keymap() override {
        return std::exchange(s_.changed, std::nullopt);
    }

private:
    Sent& s_;
};

}  // namespace pad_test
