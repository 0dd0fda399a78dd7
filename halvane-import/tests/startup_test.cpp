#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "startup.h"
#include "support.h"
#include "text.h"

using namespace halvane::import;
using namespace halvane::import::testing;

namespace {

struct Converted {
    std::vector<std::string> programs;
    std::string script;
    ConversionReport report;
};

Converted convert(std::string_view text) {
    Converted c;
    ImportedConfig config;
    c.programs = startup::convert_startup(text, "/home/u/.fluxbox/startup", config, c.report);
    c.script = config.startup;
    return c;
}

}  // namespace

// The startup file as startfluxbox writes it, with the programs a user adds:
// carried as it stands but for the line that started Fluxbox.
TEST(ImportStartup, CarriesEverythingButFluxbox) {
    const std::string carried = "#\n"
                                "# fluxbox startup-script:\n"
                                "\n"
                                "# Change your keymap:\n"
                                "xmodmap \"$HOME/.Xmodmap\"\n"
                                "WALLPAPER=\"$HOME/.fluxbox/backgrounds/sea.jpg\"\n"
                                "feh --bg-scale \"$WALLPAPER\" &\n"
                                "tint2 &\n"
                                "nohup nm-applet --sm-disable >/dev/null 2>&1 &\n"
                                "(sleep 2 && volumeicon) &\n"
                                "compton --config ~/.compton.conf \\\n"
                                "    -b\n"
                                "which fbautostart > /dev/null\n"
                                "if [ $? -eq 0 ]; then\n"
                                "    fbautostart\n"
                                "fi\n"
                                "tint2 &  # twice\n"
                                "\n";
    const Converted c = convert("#!/bin/sh\n" + carried +
                                "exec fluxbox\n"
                                "# or if you want to keep a log:\n"
                                "# exec fluxbox -log \"$fluxdir/log\"\n");
    EXPECT_EQ(c.programs, (std::vector<std::string>{"xmodmap", "feh", "tint2", "nm-applet", "volumeicon", "compton",
                                                    "fbautostart"}));
    EXPECT_EQ(c.script, "#!/bin/sh\n"
                        "# halvane — run once when halvane starts (not after a restart in place).\n"
                        "#\n"
                        "# Carried over by halvane-import from /home/u/.fluxbox/startup.\n"
                        "# The line that started Fluxbox is commented out: halvane is the window\n"
                        "# manager now.\n" +
                            carried +
                            "# exec fluxbox\n"
                            "# or if you want to keep a log:\n"
                            "# exec fluxbox -log \"$fluxdir/log\"\n");
    EXPECT_EQ(c.report.notes, std::vector<std::string>{"startup: `exec fluxbox` not carried — it started Fluxbox, "
                                                       "and Halvane is the window manager now"});
}

TEST(ImportStartup, WaysOfStartingFluxbox) {
    struct Case {
        const char* text;
        std::vector<std::string> programs;
        std::vector<std::string> dropped;  // the lines left in as comments
        size_t notes;
    };
    const Case cases[] = {
        // Started in the background and waited for: what follows ran.
        {"fluxbox &\nfbpid=$!\nsleep 1\n{\n  ipager &\n  gkrellm2 &\n} &\nwait $fbpid\n",
         {"ipager", "gkrellm2"}, {"# fluxbox &"}, 1},
        // Through a launcher, and a line that never ran after it.
        {"xterm &\nexec dbus-launch --exit-with-session /usr/bin/startfluxbox\nconky &\n",
         {"xterm"}, {"# exec dbus-launch --exit-with-session /usr/bin/startfluxbox", "# conky &"}, 2},
        // An exec inside a block ends nothing at the top.
        {"if [ -x /usr/bin/fluxbox ]; then exec fluxbox; fi\nconky &\n", {"conky"},
         {"# if [ -x /usr/bin/fluxbox ]; then exec fluxbox; fi"}, 1},
        // Fluxbox named as an argument only is no start of it.
        {"feh --bg-fill ~/.fluxbox/fluxbox.png &\necho fluxbox\n", {"feh"}, {}, 0},
        // Nothing but Fluxbox: nothing to carry.
        {"#!/bin/sh\nexec fluxbox -log ~/.fluxbox/log\n", {}, {}, 1},
        // A compound command that starts it goes whole: a part of it would
        // not parse, or would leave a loop spinning. An exec in one of its
        // branches ends nothing.
        {"tint2 &\nif [ -x /usr/bin/startfluxbox ]; then\n    exec startfluxbox\nelse\n    exec fluxbox\nfi\nconky &\n",
         {"tint2", "conky"},
         {"# if [ -x /usr/bin/startfluxbox ]; then", "#     exec startfluxbox", "# else", "#     exec fluxbox", "# fi"},
         1},
        {"while true; do\n  fluxbox\ndone\nxterm &\n", {"xterm"}, {"# while true; do", "#   fluxbox", "# done"}, 1},
        // A function is no program; one that starts Fluxbox goes whole.
        {"panel() {\n  tint2 &\n}\nfunction wm {\n  exec fluxbox\n}\npanel\nwm\n", {"tint2"},
         {"# function wm {", "#   exec fluxbox", "# }"}, 1},
        // A case's patterns run nothing.
        {"case \"$1\" in # it's\n  p1|p2) xterm & ;;\n  (*) conky & ;;\nesac\nexec fluxbox\n", {"xterm", "conky"},
         {"# exec fluxbox"}, 1},
        // A here-document the file leaves open: the script ran, so sh did not
        // read it so; a line in it that starts Fluxbox is left out and named.
        {"xterm &\ncat <<EOF\nexec fluxbox\n", {"xterm", "cat"}, {"# exec fluxbox"}, 1},
    };
    for (const Case& k : cases) {
        const Converted c = convert(k.text);
        EXPECT_EQ(c.programs, k.programs) << k.text;
        for (const std::string& line : k.dropped)
            EXPECT_NE(c.script.find("\n" + line + "\n"), std::string::npos) << k.text << c.script;
        EXPECT_EQ(c.report.notes.size(), k.notes) << k.text;
        EXPECT_EQ(c.script.empty(), k.programs.empty()) << k.text;
        if (c.script.empty()) continue;
        TempDir dir;
        write_file(dir / "startup", c.script);
        EXPECT_EQ(std::system(("sh -n " + (dir / "startup").string()).c_str()), 0) << c.script;
    }
    EXPECT_EQ(convert("#!/bin/sh\nwhile true; do\n  fluxbox\ndone\n").report.notes,
              std::vector<std::string>{"startup: lines 2 to 4 (`while true; do` … `done`) not carried — they started "
                                       "Fluxbox, and Halvane is the window manager now"});
}

// The window manager runs its startup with sh; a script written for bash
// goes back to bash.
TEST(ImportStartup, RunsWithTheShellItWasWrittenFor) {
    for (const char* shebang : {"#!/bin/bash", "#!/usr/bin/env bash"}) {
        TempDir dir;
        const Converted c = convert(std::string(shebang) + "\n[[ -n $HOME ]] && touch \"" + (dir / "ran").string() +
                                    "\"\nexec fluxbox\n");
        write_file(dir / "startup", c.script);
        EXPECT_EQ(std::system(("sh " + (dir / "startup").string()).c_str()), 0) << c.script;
        EXPECT_TRUE(fs::exists(dir / "ran")) << c.script;
    }
    // The path in the header stays a comment, whatever it holds.
    ImportedConfig config;
    ConversionReport report;
    startup::convert_startup("xterm &\n", "/home/u/a\ntouch b/startup", config, report);
    EXPECT_NE(config.startup.find("\n# Carried over by halvane-import from /home/u/a\\ntouch b/startup.\n"),
              std::string::npos)
        << config.startup;
    EXPECT_EQ(convert("#!/usr/bin/fish\nset -x A 1\nxterm &\n").report.notes,
              std::vector<std::string>{"startup: written for fish — Halvane runs its startup file with sh; check "
                                       "that it runs there"});
}

namespace {

// A script run with sh (or another shell) and a PATH of stub programs that
// each write their own name to a log: the names in the order they ran, and
// every file the script wrote under $OUT.
struct Ran {
    std::vector<std::string> programs;
    std::map<std::string, std::string> wrote;
};

Ran run_stubbed(const std::string& shell, const std::string& script, const std::vector<std::string>& stubs) {
    TempDir dir;
    for (const std::string& name : stubs) {
        write_file(dir / "bin" / name, "#!/bin/sh\nprintf '%s\\n' \"${0##*/}\" >> \"$STUB_LOG\"\n");
        fs::permissions(dir / "bin" / name, fs::perms(0755));
    }
    write_file(dir / "script", script);
    fs::create_directories(dir / "out");
    const std::string command = "cd " + dir.path().string() + " && PATH=" + (dir / "bin").string() +
                                ":/usr/bin:/bin STUB_LOG=" + (dir / "log").string() + " OUT=" +
                                (dir / "out").string() + " " + shell + " script </dev/null >/dev/null 2>&1";
    (void)std::system(command.c_str());
    Ran ran;
    std::istringstream log(read_file(dir / "log"));
    for (std::string name; std::getline(log, name);) ran.programs.push_back(name);
    ran.wrote = tree(dir / "out");
    return ran;
}

}  // namespace

// The script is read as sh reads it: a here-document's body, a quoted text
// over several lines and a continued line are no commands of their own. The
// carried script runs every program the original ran under sh, writes the
// same files, never starts Fluxbox, and passes sh -n.
TEST(ImportStartup, ReadAsTheShellReadsIt) {
    const std::string fluxbox_not_carried =
        "startup: `exec fluxbox` not carried — it started Fluxbox, and Halvane is the window manager now";
    struct Case {
        std::string text;
        std::vector<std::string> ran;    // by the carried script
        std::vector<std::string> wrote;  // files under $OUT
        std::vector<std::string> notes;
        std::vector<std::string> named = {};  // the programs the report names, shown; checked when given
    };
    const Case cases[] = {
        // A here-document whose body names Fluxbox on a line of its own.
        {"cat > \"$OUT/menu\" <<EOF\n[exec] (window manager)\nfluxbox\nEOF\nxterm\nexec fluxbox\n",
         {"xterm"}, {"menu"}, {fluxbox_not_carried}},
        // <<- with a quoted delimiter: the body is a script of its own.
        {"cat > \"$OUT/restart\" <<-'END'\n\tif [ -x /usr/bin/fluxbox ]; then\n\t    exec fluxbox\n\tfi\n\tEND\n"
         "conky\nexec fluxbox\n",
         {"conky"}, {"restart"}, {fluxbox_not_carried}},
        // Two here-documents on one line, the second's delimiter escaped, and
        // a continued body line that is no delimiter.
        {"cat <<A > \"$OUT/a\"; cat <<\\B > \"$OUT/b\"\nfluxbox \\\nA\nA\nexec fluxbox\nB\ntint2\nexec fluxbox\n",
         {"tint2"}, {"a", "b"}, {fluxbox_not_carried}},
        // A quoted text over two lines.
        {"echo \"my window manager:\nexec fluxbox is great\" > \"$OUT/motd\"\ntint2\nexec fluxbox\n",
         {"tint2"}, {"motd"}, {fluxbox_not_carried}},
        {"printf '%s\\n' 'a\nfluxbox' > \"$OUT/single\"\nconky\nexec fluxbox\n", {"conky"}, {"single"},
         {fluxbox_not_carried}},
        // A continued line: fluxbox is an argument there.
        {"echo starting \\\n  fluxbox > \"$OUT/said\"\nconky\nexec fluxbox\n", {"conky"}, {"said"},
         {fluxbox_not_carried}},
        // sh reads past NUL bytes: they hid the exec from a scan that did not.
        {std::string("xte\0rm\n\0exec fluxbox\nconky\n", 27), {"xterm"}, {},
         {"startup: NUL bytes dropped from line(s) 1, 2 — sh reads past them", fluxbox_not_carried,
          "startup: 1 line(s) after `exec fluxbox` commented out — they never ran, since Fluxbox took the script's "
          "place"}},
        // A shell that is not installed: the script runs with sh.
        {"#!/nonexistent/zsh\nxterm\nexec fluxbox\n", {"xterm"}, {},
         {fluxbox_not_carried, "startup: written for zsh, which is not installed — Halvane runs it with sh until it "
                               "is"}},
        // A first line that would run more than a shell is not pasted.
        {"#!/bin/bash ;pwned\nxterm\nexec fluxbox\n", {"xterm"}, {},
         {fluxbox_not_carried, "startup: its first line `#!/bin/bash ;pwned` names no plain interpreter — Halvane "
                               "runs the script with sh"}},
        {"#!/usr/bin/env bash #;pwned\nxterm\nexec fluxbox\n", {"xterm"}, {},
         {fluxbox_not_carried, "startup: its first line `#!/usr/bin/env bash #;pwned` names no plain interpreter — "
                               "Halvane runs the script with sh"}},
        // Quotes inside a substitution or an expansion in double quotes are
        // read afresh: they hid the lines after them.
        {"xterm\nmsg=\"$(printf '%s' \"it's late\")\"\nexec fluxbox\n", {"xterm"}, {}, {fluxbox_not_carried},
         {"xterm"}},
        {"xterm\nmsg=\"$(cat <<END\nsay \"hi\nEND\n)\"\nprintf '%s' \"$msg\" > \"$OUT/msg\"\nexec fluxbox\n", {"xterm"},
         {"msg"}, {fluxbox_not_carried}, {"xterm"}},
        {"msg=\"${G:-\"it's late\"}\"\nxterm\nexec fluxbox\n", {"xterm"}, {}, {fluxbox_not_carried}, {"xterm"}},
        {"msg=\"`printf '%s' \"it's\"`\"\nconky\nexec fluxbox\n", {"conky"}, {}, {fluxbox_not_carried}, {"conky"}},
        // A case pattern's parenthesis closes no substitution.
        {"xterm\nexec fluxbox\nx=$(case a in\na) echo hi;;\nesac\n)\n", {"xterm"}, {},
         {fluxbox_not_carried, "startup: 1 line(s) after `exec fluxbox` commented out — they never ran, since "
                               "Fluxbox took the script's place"},
         {"xterm"}},
        // Control bytes are shown escaped: they would act on the terminal or
        // break the report's line.
        {"xterm\n\"con\nky\" 2>/dev/null\nexec fluxbox -title \"\x1b]0;x\x07\"\n", {"xterm"}, {},
         {"startup: `exec fluxbox -title \"\\x1b]0;x\\x07\"` not carried — it started Fluxbox, and Halvane is the "
          "window manager now"},
         {"xterm", "con\\nky"}},
        // bash's arithmetic command and $'…' quotes, the script re-run under bash.
        {"#!/bin/bash\nxterm\n(( n = 1 << 2 ))\nexec fluxbox\n", {"xterm"}, {}, {fluxbox_not_carried}},
        {"#!/bin/bash\nxterm\necho $'don\\'t' > \"$OUT/said\"\nexec fluxbox\n", {"xterm"}, {"said"}, {fluxbox_not_carried}},
    };
    const std::vector<std::string> stubs = {"xterm", "conky", "tint2", "fluxbox", "pwned"};
    for (const Case& k : cases) {
        const Converted c = convert(k.text);
        EXPECT_EQ(c.report.notes, k.notes) << k.text;
        for (const std::string& p : c.programs) EXPECT_EQ(p.find('\0'), std::string::npos) << k.text;
        for (const std::string& n : c.report.notes) EXPECT_EQ(n.find('\0'), std::string::npos) << k.text;
        if (!k.named.empty()) {
            std::vector<std::string> shown;
            for (const std::string& p : c.programs) shown.push_back(display(p));
            EXPECT_EQ(shown, k.named) << k.text;
        }

        // As Fluxbox ran it: with the shell its first line names.
        const std::string shell = k.text.starts_with("#!/bin/bash") ? "bash" : "sh";
        const Ran original = run_stubbed(shell, k.text, stubs);
        const Ran carried = run_stubbed("sh", c.script, stubs);
        std::vector<std::string> without_fluxbox = original.programs;
        std::erase(without_fluxbox, "fluxbox");
        EXPECT_NE(original.programs, without_fluxbox) << "the original starts Fluxbox\n" << k.text;
        EXPECT_EQ(carried.programs, without_fluxbox) << c.script;
        EXPECT_EQ(carried.programs, k.ran) << c.script;
        EXPECT_EQ(carried.wrote, original.wrote) << c.script;
        std::vector<std::string> files;
        for (const auto& [name, text] : carried.wrote) files.push_back(name);
        EXPECT_EQ(files, k.wrote) << c.script;
        // Nor under bash, which takes what a first line pastes at its word.
        const Ran with_bash = run_stubbed("bash", c.script, stubs);
        EXPECT_EQ(with_bash.programs, k.ran) << c.script;

        TempDir dir;
        write_file(dir / "startup", c.script);
        EXPECT_EQ(std::system((shell + " -n " + (dir / "startup").string()).c_str()), 0) << c.script;
    }
}
