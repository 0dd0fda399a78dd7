#include <gtest/gtest.h>

#include <cstdlib>

#include "startup.h"
#include "support.h"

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
    EXPECT_NE(config.startup.find("\n# Carried over by halvane-import from /home/u/a?touch b/startup.\n"),
              std::string::npos)
        << config.startup;
    EXPECT_EQ(convert("#!/usr/bin/fish\nset -x A 1\nxterm &\n").report.notes,
              std::vector<std::string>{"startup: written for fish — Halvane runs its startup file with sh; check "
                                       "that it runs there"});
}
