// The installation: `cmake --install` of this build into a temporary prefix
// puts every program, session file and manual page in place, the pages render
// without warnings, the session files are valid, and what they start runs
// from that prefix.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sys/stat.h>

#include "support/xserver.h"

namespace halvane::e2e {
namespace {

const std::vector<std::string> PROGRAMS = {"halvane", "sofara", "sofara-pad", "halvane-import", "halvane-menugen"};
const std::vector<std::string> SESSIONS = {"halvane.desktop", "sofara.desktop"};

// This build installed under a prefix of its own, removed afterwards.
class InstallTest : public ::testing::Test {
protected:
    TempDir dir{"halvane-install"};
    fs::path prefix() const { return dir.path() / "prefix"; }
    fs::path bin(std::string_view program) const { return prefix() / "bin" / program; }

    void SetUp() override {
        auto r = run({CMAKE_COMMAND_PATH, "--install", BUILD_ROOT, "--prefix", prefix().string()}, base_env(),
                     dir.path(), std::chrono::seconds(120));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    // The value of a key of a desktop entry's [Desktop Entry] group.
    static std::string entry_value(const std::string& text, std::string_view key) {
        std::string prefix = std::string(key) + "=";
        size_t at = text.starts_with(prefix) ? 0 : text.find("\n" + prefix);
        if (at == std::string::npos) return "";
        at = text.find('=', at) + 1;
        return text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(InstallTest, EveryFileIsInPlaceAndValid) {
    std::set<std::string> expected;
    for (const auto& p : PROGRAMS) {
        expected.insert("bin/" + p);
        expected.insert("share/man/man1/" + p + ".1");
    }
    for (const auto& s : SESSIONS) expected.insert("share/xsessions/" + s);
    std::set<std::string> installed;
    for (const auto& e : fs::recursive_directory_iterator(prefix()))
        if (!e.is_directory()) installed.insert(fs::relative(e.path(), prefix()).string());
    EXPECT_EQ(installed, expected);

    for (const auto& p : PROGRAMS) {
        SCOPED_TRACE(p);
        struct stat st {};
        ASSERT_EQ(stat(bin(p).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0111, 0111u);
        // Each answers its help from the prefix.
        auto r = run({bin(p).string(), "--help"}, base_env(), dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE((r.out + r.err).find(p), std::string::npos) << r.out << r.err;

        // Its page renders without a single warning.
        Env man_env = base_env();
        env_set(man_env, "MANWIDTH", "80");
        env_set(man_env, "MANPAGER", "cat");
        env_set(man_env, "LC_ALL", "C.UTF-8");
        fs::path page = prefix() / "share/man/man1" / (p + ".1");
        r = run({"man", "--warnings=w", "-l", page.string()}, man_env, dir.path());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("NAME\n       " + p + " "), std::string::npos) << r.out;
        // Its title line carries a date, which the page's footer shows.
        static const std::regex dated("^\\.TH \\S+ 1 \"\\d{4}-\\d\\d-\\d\\d\" ");
        EXPECT_TRUE(std::regex_search(read_file(page), dated)) << read_file(page).substr(0, 100);
    }

    for (const auto& s : SESSIONS) {
        SCOPED_TRACE(s);
        fs::path file = prefix() / "share/xsessions" / s;
        auto r = run({"desktop-file-validate", file.string()}, base_env(), dir.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out + r.err, "");
        // It starts the edition of its name, which the installation holds.
        std::string text = read_file(file);
        std::string edition = s.substr(0, s.find('.'));
        EXPECT_EQ(entry_value(text, "Exec"), edition) << text;
        EXPECT_EQ(entry_value(text, "TryExec"), edition) << text;
    }
    // The window manager's page has a section for each thing its own texts
    // and a user starting it by hand look for.
    const std::string halvane_page = read_file(prefix() / "share/man/man1/halvane.1");
    for (const char* section : {"OPTIONS", "STARTING A SESSION", "FILES AND DIRECTORIES", "CONFIGURATION",
                                "UNIVERSAL ARGUMENT", "THE STARTUP SCRIPT", "LOGGING", "ENVIRONMENT", "SIGNALS",
                                "EXIT STATUS"})
        EXPECT_NE(halvane_page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
    EXPECT_NE(halvane_page.find("\n.B HALVANE_LOG\n"), std::string::npos);
}

// Errors that end the start before the screen is taken reach the terminal.
TEST_F(InstallTest, StartErrorsReachTheTerminal) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> display;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{"--bogus"}, std::nullopt, 2, "halvane: unknown argument --bogus (try --help)\n"},
        {{}, ":99999", 1, "halvane: failed to connect to X server: "},
    };
    for (const Case& c : cases) {
        Env env = base_env();
        env_set(env, "HOME", (dir.path() / "home").string());
        if (c.display) env_set(env, "DISPLAY", *c.display);
        std::vector<std::string> argv{bin("halvane").string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = run(argv, env, dir.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(r.err.starts_with(c.line)) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Each session file, run as a display manager runs it with the prefix on
// PATH, brings up its edition from the prefix; the television edition's
// startup script finds the installed game pad bridge.
TEST_F(InstallTest, SessionFilesStartTheInstalledEditions) {
    for (const auto& s : SESSIONS) {
        SCOPED_TRACE(s);
        const std::string edition = s.substr(0, s.find('.'));
        auto session = XSession::create();
        ASSERT_TRUE(session) << session.error().message;
        auto& x = *session;
        x->set_env("PATH", (prefix() / "bin").string() + ":" + env_get(x->env(), "PATH").value_or("/usr/bin:/bin"));
        const std::string exec = entry_value(read_file(prefix() / "share/xsessions" / s), "Exec");
        auto& wm = x->start({"sh", "-c", "exec " + exec});
        ASSERT_TRUE(wait_until([&] { return x->log_text(edition).find("entering event loop") != std::string::npos; },
                               std::chrono::seconds(30)))
            << x->log_text(edition) << wm.err();
        EXPECT_EQ(fs::read_symlink(fs::path("/proc") / std::to_string(wm.pid()) / "exe"), bin(edition));
        EXPECT_NE(x->output({"wmctrl", "-m"}).find("Name: " + edition), std::string::npos);
        if (edition == "sofara") {
            auto pad_runs = [&] {
                for (const auto& e : fs::directory_iterator("/proc")) {
                    std::error_code ec;
                    if (fs::read_symlink(e.path() / "exe", ec) == bin("sofara-pad")) return true;
                }
                return false;
            };
            EXPECT_TRUE(wait_until(pad_runs, std::chrono::seconds(30)));
        }
    }
}

}  // namespace
}  // namespace halvane::e2e
