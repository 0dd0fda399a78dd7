#include "log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "common/utf8.h"
#include "profile.h"

namespace halvane::log {

namespace {

struct State {
    std::mutex mu;
    Filter filter = Filter::parse("info");
    std::atomic<int> max{static_cast<int>(Level::Info)};
    int fd = -1;  // the log file, or -1 for standard error
    std::string path;  // of the log file
    uint64_t size = 0;  // of the log file
    bool told_stuck = false;  // that the full file could not be moved aside
    Sink sink;
    RepeatCollapser repeats;
    FloodLimiter floods;
};

State& state() {
    static State s;
    return s;
}

void write_all(int fd, std::string_view line);
int open_log_file(const std::string& path, uint64_t& size);

// Moves a full log file aside and begins a new one. When it cannot be moved
// (a directory in its place, a folder without write permission) the file is
// begun again from empty instead, so it stays within its bound, and the move
// is tried again only once it is full again; why is said once, on standard
// error and in the log.
void rotate(State& s) {
    const std::string aside = s.path + ".1";
    if (::rename(s.path.c_str(), aside.c_str()) != 0) {
        const std::string cause = std::strerror(errno);
        if (::ftruncate(s.fd, 0) != 0) {
            // Not even that: standard error takes the lines from here on.
            write_all(STDERR_FILENO,
                      fmt::format("{}: cannot move the full log {} aside to {} ({}) nor empty it ({}): the log goes "
                                  "to standard error\n",
                                  cli::profile().name, s.path, aside, cause, std::strerror(errno)));
            ::close(s.fd);
            s.fd = -1;
            return;
        }
        const std::string why =
            fmt::format("cannot move the full log {} aside to {} ({}): it is begun again from empty", s.path, aside, cause);
        s.size = 0;
        if (s.told_stuck) return;
        s.told_stuck = true;
        write_all(STDERR_FILENO, fmt::format("{}: {}\n", cli::profile().name, why));
        const std::string line = format_line(std::chrono::system_clock::now(), Level::Warn, "halvane::log", why);
        write_all(s.fd, line);
        s.size = line.size();
        return;
    }
    uint64_t size = 0;
    const int fd = open_log_file(s.path, size);
    if (fd < 0) return;
    ::close(s.fd);
    s.fd = fd;
    s.size = size;
}

void write_event(State& s, std::chrono::system_clock::time_point t, const RepeatCollapser::Event& e) {
    const std::string line = format_line(t, e.level, e.target, e.message);
    if (s.fd >= 0 && s.size + line.size() > MAX_FILE_SIZE) rotate(s);
    if (s.fd < 0) {
        write_all(STDERR_FILENO, line);
        return;
    }
    write_all(s.fd, line);
    s.size += line.size();
}

const char* level_name(Level l) {
    switch (l) {
    case Level::Error: return "ERROR";
    case Level::Warn: return " WARN";
    case Level::Info: return " INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
    }
    return "?????";
}

std::optional<int> parse_level(std::string_view s) {
    if (s.size() == 1 && s[0] >= '0' && s[0] <= '5') return s[0] - '0';
    static constexpr std::string_view names[] = {"off", "error", "warn", "info", "debug", "trace"};
    for (int i = 0; i < 6; ++i)
        if (utf8::eq_ignore_ascii_case(s, names[i])) return i;
    return std::nullopt;
}

bool target_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // Word characters, ':' and '-'; any non-ASCII byte belongs to a word
    // character as far as module names go.
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-';
}

constexpr std::string_view level_error =
    "error parsing level filter: expected one of \"off\", \"error\", \"warn\", \"info\", \"debug\", \"trace\", "
    "or a number 0-5";

bool is_our_module(std::string_view target) { return target == "halvane" || target.starts_with("halvane::"); }

struct Parsed {
    bool span = false;  // a span directive: valid, but no event of ours runs inside a span
    std::string target;
    int level = 5;
};

std::optional<Parsed> parse_directive(std::string_view d, std::string& error) {
    if (auto l = parse_level(d)) return Parsed{false, "", *l};
    Parsed p;
    std::string_view rest = d;
    auto eq = rest.find('=');
    std::string_view lhs = rest.substr(0, eq);
    // target, [span], or target[span]; field filters inside the brackets are not looked at
    auto br = lhs.find('[');
    std::string_view target = lhs.substr(0, br);
    if (br != std::string_view::npos) {
        auto close = lhs.find(']', br);
        if (close != lhs.size() - 1 || lhs.substr(br + 1, close - br - 1).find('[') != std::string_view::npos) {
            error = "invalid filter directive";
            return std::nullopt;
        }
        p.span = true;
    }
    if (target.empty() && !p.span) {
        error = "invalid filter directive";
        return std::nullopt;
    }
    for (char c : target)
        if (!target_char(c)) {
            error = "invalid filter directive";
            return std::nullopt;
        }
    // Every event's target is a module of ours: a directive for any other
    // matches nothing, and a bare word that is no level is a misspelt one
    // ("debgu"), not a module. Either would silently empty the log.
    if (!target.empty() && !is_our_module(target)) {
        if (eq == std::string_view::npos && !p.span && target.find("::") == std::string_view::npos)
            error = std::string(level_error);
        else
            error = fmt::format("invalid filter directive: no module `{}`; the modules begin with `halvane::`", target);
        return std::nullopt;
    }
    p.target = std::string(target);
    if (eq != std::string_view::npos) {
        std::string_view lv = rest.substr(eq + 1);
        if (!lv.empty()) {
            auto l = parse_level(lv);
            if (!l) {
                error = std::string(level_error);
                return std::nullopt;
            }
            p.level = *l;
        }
    }
    return p;
}

void write_all(int fd, std::string_view line) {
    // One write per line keeps lines whole when several processes append.
    while (!line.empty()) {
        ssize_t n = ::write(fd, line.data(), line.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        line.remove_prefix(static_cast<size_t>(n));
    }
}

// Only a regular file will do: a FIFO would block the open (or every line,
// once a reader came), and a device is no log.
int open_log_file(const std::string& path, uint64_t& size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = uint64_t(st.st_size);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v || !utf8::valid(v)) return std::nullopt;
    return std::string(v);
}

}  // namespace

Filter Filter::parse(std::string_view directives, std::vector<std::string>* ignored) {
    Filter f;
    size_t pos = 0;
    while (pos <= directives.size()) {
        size_t comma = directives.find(',', pos);
        if (comma == std::string_view::npos) comma = directives.size();
        std::string_view d = directives.substr(pos, comma - pos);
        pos = comma + 1;
        if (d.empty()) continue;
        std::string error;
        auto p = parse_directive(d, error);
        if (!p) {
            if (ignored) ignored->push_back(fmt::format("ignoring `{}`: {}", d, error));
            continue;
        }
        if (p->span) continue;
        // A later directive for the same target replaces the earlier one.
        std::erase_if(f.directives_, [&](auto& e) { return e.first == p->target; });
        f.directives_.emplace_back(p->target, p->level);
    }
    f.max_ = 0;
    for (auto& [t, l] : f.directives_) f.max_ = std::max(f.max_, l);
    return f;
}

bool Filter::enabled(Level level, std::string_view target) const {
    const std::pair<std::string, int>* best = nullptr;
    for (auto& d : directives_)
        if (target.starts_with(d.first) && (!best || d.first.size() > best->first.size())) best = &d;
    return best && static_cast<int>(level) <= best->second;
}

std::string format_line(std::chrono::system_clock::time_point t, Level level, std::string_view target,
                        std::string_view message) {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(t.time_since_epoch()).count();
    auto secs = us / 1000000, frac = us % 1000000;
    if (frac < 0) {
        frac += 1000000;
        secs -= 1;
    }
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:06}Z {} {}: {}\n", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac, level_name(level), target, message);
}

std::optional<std::string> file_path(std::string_view name) {
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && *x) base = x;
    else if (const char* h = std::getenv("HOME")) base = std::filesystem::path(h) / ".local" / "state";
    else return std::nullopt;
    return (base / name / (std::string(name) + ".log")).string();
}

std::string filter_text(std::string_view log_env) {
    if (auto v = env_text(std::string(log_env).c_str())) return *v;
    if (auto v = env_text("HALVANE_LOG")) return *v;
    return "info";
}

bool enabled(Level level, std::string_view target) {
    auto& s = state();
    if (static_cast<int>(level) > s.max.load(std::memory_order_relaxed)) return false;
    std::lock_guard lock(s.mu);
    return s.filter.enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message, const void* site) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    if (s.sink) {
        s.sink(level, target, message);
        return;
    }
    auto now = std::chrono::system_clock::now();
    // Debug and trace lines are asked for to see everything.
    if (site && level <= Level::Info) {
        auto verdict = s.floods.admit(site, level, target, FloodLimiter::Clock::now());
        if (verdict.left_out)
            for (const auto& e : s.repeats.push(verdict.left_out->level, verdict.left_out->target,
                                                verdict.left_out->message))
                write_event(s, now, e);
        if (!verdict.write) return;
    }
    for (const auto& e : s.repeats.push(level, target, message)) write_event(s, now, e);
}

void flush() {
    auto& s = state();
    std::lock_guard lock(s.mu);
    const auto now = std::chrono::system_clock::now();
    if (auto e = s.repeats.finish()) write_event(s, now, *e);
    for (const auto& e : s.floods.finish()) write_event(s, now, e);
}

std::vector<RepeatCollapser::Event> RepeatCollapser::push(Level level, std::string_view target,
                                                          std::string_view message) {
    std::vector<Event> out;
    if (last_ && last_->level == level && last_->target == target && last_->message == message) {
        ++repeats_;
        return out;
    }
    if (auto end = finish()) out.push_back(std::move(*end));
    out.push_back(Event{level, std::string(target), std::string(message)});
    last_ = out.back();
    return out;
}

FloodLimiter::Event FloodLimiter::count_line(const Site& s) {
    return Event{s.level, s.target,
                 fmt::format("… {} more line{} like the last left out", s.left_out, s.left_out == 1 ? "" : "s")};
}

FloodLimiter::Verdict FloodLimiter::admit(const void* site, Level level, std::string_view target,
                                          Clock::time_point now) {
    auto it = std::find_if(sites_.begin(), sites_.end(), [&](const Site& s) { return s.site == site; });
    if (it == sites_.end()) {
        sites_.push_back(Site{site, level, std::string(target), now, 1, 0});
        return {};
    }
    Verdict v;
    if (now - it->start >= std::chrono::seconds(1)) {
        if (it->left_out > 0) v.left_out = count_line(*it);
        *it = Site{site, level, std::string(target), now, 0, 0};
    }
    if (it->written < BURST) {
        ++it->written;
    } else {
        ++it->left_out;
        v.write = false;
    }
    return v;
}

std::vector<FloodLimiter::Event> FloodLimiter::finish() {
    std::vector<Event> out;
    for (const Site& s : sites_)
        if (s.left_out > 0) out.push_back(count_line(s));
    sites_.clear();
    return out;
}

std::optional<RepeatCollapser::Event> RepeatCollapser::finish() {
    std::optional<Event> end;
    if (last_ && repeats_ > 0)
        end = Event{last_->level, last_->target,
                    fmt::format("{} (repeated {} more time{})", last_->message, repeats_, repeats_ == 1 ? "" : "s")};
    last_.reset();
    repeats_ = 0;
    return end;
}

std::optional<std::string> init() {
    const Profile& profile = cli::profile();
    std::optional<std::string> path = file_path(profile.name);
    int fd = -1;
    uint64_t size = 0;
    if (path) {
        // Each new directory 0777 and the file 0666, both before the umask.
        std::error_code ec;
        auto dir = std::filesystem::path(*path).parent_path();
        std::filesystem::create_directories(dir, ec);
        fd = open_log_file(*path, size);
        if (fd < 0) path.reset();
    }
    std::vector<std::string> ignored;
    Filter filter = Filter::parse(filter_text(profile.log_env), &ignored);
    for (auto& line : ignored) write_all(STDERR_FILENO, line + "\n");
    // Nothing left after the bad directives went: the default, not an empty log.
    if (filter.empty()) filter = Filter::parse("info");

    auto& s = state();
    std::lock_guard lock(s.mu);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = fd;
    s.size = size;
    s.path = path.value_or("");
    // A file already full from earlier sessions is moved aside now.
    if (fd >= 0 && size >= MAX_FILE_SIZE) rotate(s);
    s.max.store(filter.max_level());
    s.filter = std::move(filter);
    return path;
}

void set_sink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.sink = std::move(sink);
}

void set_filter(std::string_view directives) {
    Filter filter = Filter::parse(directives);
    auto& s = state();
    std::lock_guard lock(s.mu);
    s.max.store(filter.max_level());
    s.filter = std::move(filter);
}

}  // namespace halvane::log
