#include "log.h"

#include <cstdio>
#include <mutex>

namespace halvane::log {

namespace {

struct State {
    std::mutex mu;
    Level max = Level::Info;
    Sink sink;
};

State& state() {
    static State s;
    return s;
}

const char* level_name(Level l) {
    switch (l) {
    case Level::Error: return "ERROR";
    case Level::Warn: return " WARN";
    case Level::Info: return " INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return "?";
}

}  // namespace

bool enabled(Level level, std::string_view) { return level <= state().max; }

void write(Level level, std::string_view target, std::string_view message) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    if (s.sink) {
        s.sink(level, target, message);
        return;
    }
    std::string line = fmt::format("{} {}: {}\n", level_name(level), target, message);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::optional<std::string> init() { return std::nullopt; }

void set_sink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.sink = std::move(sink);
}

void set_filter(std::string_view directives) {
    auto& s = state();
    s.max = directives == "debug" ? Level::Debug : directives == "trace" ? Level::Trace : Level::Info;
}

}  // namespace halvane::log
