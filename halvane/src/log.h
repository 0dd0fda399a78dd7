#pragma once
// Structured logging: level, target (module), message. Configured once by log::init.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace halvane::log {

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Whether an event of this level and target passes the filter.
bool enabled(Level level, std::string_view target);
// Writes one event (already filtered by the callers below).
void write(Level level, std::string_view target, std::string_view message);

// Sets up the file or stderr writer and the filter; returns the log file path
// when lines go to a file.
std::optional<std::string> init();

// Tests: receive every event that passes the filter instead of the writer.
// Pass an empty function to restore the writer.
using Sink = std::function<void(Level, std::string_view target, std::string_view message)>;
void set_sink(Sink sink);
// Tests: replace the filter with a directive text ("info", "halvane::wm=debug", ...).
void set_filter(std::string_view directives);

template <class... A>
void event(Level level, std::string_view target, fmt::format_string<A...> f, A&&... args) {
    if (enabled(level, target)) write(level, target, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... args) {
    event(Level::Error, target, f, std::forward<A>(args)...);
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... args) {
    event(Level::Warn, target, f, std::forward<A>(args)...);
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... args) {
    event(Level::Info, target, f, std::forward<A>(args)...);
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... args) {
    event(Level::Debug, target, f, std::forward<A>(args)...);
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... args) {
    event(Level::Trace, target, f, std::forward<A>(args)...);
}

}  // namespace halvane::log
