// Log set-up as the real programs do it: where the file goes, its mode, what
// happens when it cannot be used, and which filter applies. No X server needed:
// without DISPLAY the program logs its start and ends with 1.
#include <sys/stat.h>

#include "log.h"
#include "support/xserver.h"

namespace halvane::e2e {
namespace {

class LogStart : public ::testing::Test {
protected:
    TempDir dir;
    fs::path home() const { return dir.path() / "home"; }
    Env env() const {
        Env e{"PATH=/usr/bin:/bin", "HOME=" + home().string()};
        for (const char* n : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* v = getenv(n)) env_set(e, n, v);
        return e;
    }
    RunResult start(const Env& e, std::vector<std::string> args = {}, bool sofara = false) {
        args.insert(args.begin(), sofara ? SOFARA_BIN : HALVANE_BIN);
        return run(args, e, dir.path());
    }
    fs::path log_at(const fs::path& base, const std::string& name) const { return base / name / (name + ".log"); }
};

TEST_F(LogStart, FileInStateDirIsCreatedWithMode0666AndAppended) {
    // umask 0 shows the mode the file is created with.
    Env e = env();
    std::vector<std::string> sh{"sh", "-c", std::string("umask 0; exec ") + HALVANE_BIN};
    auto r1 = run(sh, e, dir.path());
    ASSERT_EQ(r1.status, 1) << r1.err;
    fs::path log = log_at(home() / ".local/state", "halvane");
    struct stat st {};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    EXPECT_EQ(stat(log.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // With the file in use the terminal gets only the error that ends the
    // start, not the log lines.
    EXPECT_TRUE(r1.err.starts_with("halvane: failed to connect to X server: ")) << r1.err;
    EXPECT_EQ(count_of(r1.err, "halvane"), 1u) << r1.err;

    ASSERT_EQ(start(e).status, 1);
    std::string text = read_file(log);
    std::string line = "Halvane starting; logging to " + log.string() + "\n";
    size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(line, first + 1), std::string::npos) << "second start must append:\n" << text;
    // 2026-12-12T02:04:02.123456Z  INFO halvane::cli: ...
    EXPECT_TRUE(text.size() > 28 && text[4] == '-' && text[10] == 'T' && text[19] == '.' && text[26] == 'Z') << text;
    EXPECT_EQ(text.substr(27, 21), "  INFO halvane::cli: ");
}

TEST_F(LogStart, EditionNameAndStateBase) {
    Env e = env();
    env_set(e, "XDG_STATE_HOME", (dir.path() / "state").string());
    ASSERT_EQ(start(e, {}, true).status, 1);
    EXPECT_NE(read_file(log_at(dir.path() / "state", "sofara")).find("Halvane Media Center starting"), std::string::npos);

    env_set(e, "XDG_STATE_HOME", "");  // empty: the HOME form
    ASSERT_EQ(start(e).status, 1);
    EXPECT_TRUE(fs::exists(log_at(home() / ".local/state", "halvane")));
}

TEST_F(LogStart, FallsBackToStderr) {
    Env no_base = env();
    env_unset(no_base, "HOME");
    Env blocked = env();
    write_file(home() / ".local/state", "a file where the directory should be");
    for (const Env& e : {no_base, blocked}) {
        auto r = start(e);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(" INFO halvane::cli: Halvane starting; logging to stderr only\n"), std::string::npos)
            << r.err;
        // The log line is the terminal line: the error is not said twice.
        EXPECT_EQ(count_of(r.err, "failed to connect to X server"), 1u) << r.err;
        EXPECT_EQ(r.err.find("halvane: failed"), std::string::npos) << r.err;
    }
    // A filter that keeps errors out of the log does not keep them off the terminal.
    env_set(no_base, "HALVANE_LOG", "off");
    auto r = start(no_base);
    EXPECT_TRUE(r.err.starts_with("halvane: failed to connect to X server: ")) << r.err;
    EXPECT_EQ(count_of(r.err, "halvane"), 1u) << r.err;
}

TEST_F(LogStart, FilterVariablesAndBadDirectives) {
    Env e = env();
    env_unset(e, "HOME");  // lines on stderr, where the test can read them
    env_set(e, "HALVANE_LOG", "warn");
    env_set(e, "SOFARA_LOG", "");
    EXPECT_EQ(start(e, {}, true).err.find("starting"), std::string::npos)
        << "an empty SOFARA_LOG gives way to HALVANE_LOG";

    env_set(e, "SOFARA_LOG", "halvane::cli=info");
    EXPECT_NE(start(e, {}, true).err.find("starting"), std::string::npos);
    EXPECT_EQ(start(e).err.find("starting"), std::string::npos) << "the general edition does not read SOFARA_LOG";

    env_set(e, "HALVANE_LOG", "halvane::cli=chatty,info");
    auto r = start(e);
    EXPECT_TRUE(r.err.starts_with("ignoring `halvane::cli=chatty`: error parsing level filter")) << r.err;
    EXPECT_NE(r.err.find(" INFO halvane::cli: Halvane starting"), std::string::npos) << r.err;
}

// A directive that cannot be read is said on the terminal and dropped; what
// remains applies, and with nothing left the default: the log of a start
// still gets its information lines.
TEST_F(LogStart, AMisspeltFilterIsReportedAndWhatRemainsApplies) {
    const fs::path log = log_at(home() / ".local/state", "halvane");
    const std::string start_line = " INFO halvane::cli: Halvane starting; logging to " + log.string();
    struct Case {
        std::string value;
        std::vector<std::string> reported;  // the directives named on standard error
        bool info;                          // whether the start line is logged
    };
    const Case cases[] = {
        {"debgu", {"debgu"}, true},
        {" ", {" "}, true},
        {"hlavane::cli=debug", {"hlavane::cli=debug"}, true},
        {"debgu,hlavane=info", {"debgu", "hlavane=info"}, true},
        {"debgu,warn", {"debgu"}, false},
        {"halvane::wm=chatty,halvane::cli=info", {"halvane::wm=chatty"}, true},
    };
    for (const Case& c : cases) {
        fs::remove(log);
        Env e = env();
        env_set(e, "HALVANE_LOG", c.value);
        const RunResult r = start(e);
        EXPECT_EQ(r.status, 1) << c.value << ": " << r.err;
        for (const std::string& d : c.reported)
            EXPECT_NE(r.err.find("ignoring `" + d + "`: "), std::string::npos) << c.value << ": " << r.err;
        EXPECT_EQ(count_of(r.err, "ignoring `"), c.reported.size()) << c.value << ": " << r.err;
        const std::string text = fs::exists(log) ? read_file(log) : "";
        EXPECT_EQ(text.find(start_line) != std::string::npos, c.info) << c.value << ":\n" << text;
    }
    // The television edition's own variable alike.
    Env e = env();
    env_set(e, "SOFARA_LOG", "debgu");
    const RunResult r = start(e, {}, true);
    EXPECT_NE(r.err.find("ignoring `debgu`: "), std::string::npos) << r.err;
    EXPECT_NE(read_file(log_at(home() / ".local/state", "sofara")).find(" INFO halvane::cli: Halvane Media Center starting"),
              std::string::npos);
}

// A log grown full in earlier sessions is moved aside whole at the next
// start, and the new file is begun small.
TEST_F(LogStart, AFullLogIsMovedAsideAndANewOneBegun) {
    const fs::path log = log_at(home() / ".local/state", "halvane");
    const std::string old_text = std::string(log::MAX_FILE_SIZE, 'x') + "\nthe last old line\n";
    write_file(log, old_text);
    ASSERT_EQ(start(env()).status, 1);
    const std::string moved = read_file(fs::path(log.string() + ".1"));
    EXPECT_TRUE(moved == old_text) << "the old log, " << moved.size() << " bytes of " << old_text.size();
    const std::string text = read_file(log);
    EXPECT_NE(text.find("Halvane starting; logging to " + log.string()), std::string::npos) << text.substr(0, 400);
    EXPECT_LT(text.size(), 64u * 1024);
}

// With the old log's place taken (a directory at halvane.log.1), the full
// log cannot be moved aside: it is begun again instead, and why is said once
// on the terminal and in the log.
TEST_F(LogStart, AFullLogThatCannotBeMovedAsideIsBegunAgain) {
    const fs::path log = log_at(home() / ".local/state", "halvane");
    write_file(log, std::string(log::MAX_FILE_SIZE, 'x') + "\n");
    fs::create_directories(log.string() + ".1");
    const std::string why = "cannot move the full log " + log.string() + " aside to " + log.string() + ".1";
    const RunResult r = start(env());
    ASSERT_EQ(r.status, 1) << r.err;
    const std::string text = read_file(log);
    EXPECT_LT(text.size(), 64u * 1024);
    EXPECT_EQ(count_of(r.err, why), 1u) << r.err;
    EXPECT_EQ(count_of(text, why), 1u) << text.substr(0, 400);
    EXPECT_NE(text.find("Halvane starting; logging to " + log.string()), std::string::npos) << text.substr(0, 400);
}

TEST_F(LogStart, VersionCreatesTheLogToo) {
    for (bool sofara : {false, true}) {
        for (std::string opt : {"-V", "--version"}) {
            auto r = start(env(), {"--bogus", opt}, sofara);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, sofara ? "sofara 0.5.3\n" : "halvane 0.5.3\n");
        }
        std::string name = sofara ? "sofara" : "halvane";
        EXPECT_TRUE(fs::exists(log_at(home() / ".local/state", name)));
    }
}

}  // namespace
}  // namespace halvane::e2e
