#pragma once
// Structured logging: level, target (module), message. Configured once by log::init.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/utf8.h"

namespace halvane::log {

// Outside text that a line quotes (a command, a title, a path, an error text)
// is cut to this many bytes with "…": a megabyte command must not become a
// megabyte line. Far above anything a person reads.
inline constexpr size_t MAX_QUOTED = 4096;

// A text argument of a log line, written cut to MAX_QUOTED.
struct Quoted {
    std::string_view text;
};

enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

// Whether an event of this level and target passes the filter.
bool enabled(Level level, std::string_view target);
// Writes one event (already filtered by the callers below). `site` tells the
// line's place in the code apart (its format text), for the flood limit.
void write(Level level, std::string_view target, std::string_view message, const void* site = nullptr);

// Past this size the log file is moved to "<file>.1" (replacing an older
// one) and a new file is begun: the log takes at most twice this on disk.
inline constexpr uint64_t MAX_FILE_SIZE = uint64_t{4} << 20;

// Sets up the file or stderr writer and the filter; returns the log file path
// when lines go to a file.
std::optional<std::string> init();

// Tests: receive every event that passes the filter instead of the writer.
// Pass an empty function to restore the writer.
using Sink = std::function<void(Level, std::string_view target, std::string_view message)>;
void set_sink(Sink sink);
// Tests: replace the filter with a directive text ("info", "halvane::wm=debug", ...).
void set_filter(std::string_view directives);

// The pieces init is made of, public so tests can reach them.

// A directive filter: "info", "halvane::wm=debug", "warn,halvane::config=trace".
// An event's level is checked against the directive with the longest target
// that is a prefix of the event's target; a bare level is the directive for
// every target; an event that no directive names is dropped.
class Filter {
public:
    Filter() = default;
    // Unparsable directives are left out; with `ignored`, a line
    // "ignoring `{}`: {}" per dropped directive is appended to it.
    static Filter parse(std::string_view directives, std::vector<std::string>* ignored = nullptr);
    bool enabled(Level level, std::string_view target) const;
    // The most verbose level any directive lets through (0 when all are off).
    int max_level() const { return max_; }
    // No directive is left ("off" is one).
    bool empty() const { return directives_.empty(); }

private:
    std::vector<std::pair<std::string, int>> directives_;  // target ("" for all), level 0..5
    int max_ = 0;
};

// A client that provokes the same line over and over must not fill the
// disk: the first of a run of identical lines is written, the repeats are
// counted, and the end of the run writes one line with the count.
class RepeatCollapser {
public:
    struct Event {
        Level level;
        std::string target;
        std::string message;
    };
    // The events to write for this one, in order: the line that ends a run
    // of repeats, and the event itself unless it repeats the last warning.
    std::vector<Event> push(Level level, std::string_view target, std::string_view message);
    // The line that ends a pending run, if any.
    std::optional<Event> finish();

private:
    std::optional<Event> last_;  // the line just written
    size_t repeats_ = 0;
};

// Lines that differ but come from one place in the code at a client's pace
// (a desktop switch asked for thousands of times a second): past BURST lines
// of one site within a second the rest of that second is counted, not
// written, and the count goes out before the site's next line or at the end.
// Only errors, warnings and information lines: debug and trace are asked for
// to see everything.
class FloodLimiter {
public:
    static constexpr size_t BURST = 40;
    using Clock = std::chrono::steady_clock;
    using Event = RepeatCollapser::Event;
    struct Verdict {
        bool write = true;
        std::optional<Event> left_out;  // the count of this site's dropped lines, to write first
    };
    Verdict admit(const void* site, Level level, std::string_view target, Clock::time_point now);
    // The counts still to write; forgets them.
    std::vector<Event> finish();

private:
    struct Site {
        const void* site;
        Level level;
        std::string target;
        Clock::time_point start;
        size_t written = 0, left_out = 0;
    };
    static Event count_line(const Site& s);
    std::vector<Site> sites_;  // few: one per busy log line in the code
};

// Writes the count of a pending run of repeated warnings; for the way out.
void flush();

// "2026-12-12T02:04:02.123456Z  INFO halvane::cli: message\n"
std::string format_line(std::chrono::system_clock::time_point t, Level level, std::string_view target,
                        std::string_view message);
// <state base>/<name>/<name>.log from XDG_STATE_HOME (when not empty), else
// HOME/.local/state; nothing when neither is set.
std::optional<std::string> file_path(std::string_view name);
// The filter text: the edition's variable, then HALVANE_LOG (each only when
// set, valid UTF-8 and not empty), then "info".
std::string filter_text(std::string_view log_env);

// Text arguments travel as Quoted; the others as they are.
template <class T>
decltype(auto) cut_text(T&& arg) {
    if constexpr (std::is_convertible_v<const std::remove_cvref_t<T>&, std::string_view>)
        return Quoted{std::string_view(arg)};
    else
        return std::forward<T>(arg);
}

template <class... A>
void event(Level level, std::string_view target, fmt::format_string<A...> f, A&&... args) {
    // Checked against the arguments as given; formatted with the text cut.
    if (enabled(level, target))
        write(level, target, fmt::vformat(fmt::string_view(f), fmt::make_format_args(log::cut_text(std::forward<A>(args))...)),
              fmt::string_view(f).data());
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

template <>
struct fmt::formatter<halvane::log::Quoted> : fmt::formatter<std::string_view> {
    auto format(halvane::log::Quoted q, fmt::format_context& ctx) const {
        if (q.text.size() <= halvane::log::MAX_QUOTED) return fmt::formatter<std::string_view>::format(q.text, ctx);
        return fmt::formatter<std::string_view>::format(halvane::utf8::clip(q.text, halvane::log::MAX_QUOTED), ctx);
    }
};
