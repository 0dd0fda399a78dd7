#include <gtest/gtest.h>

#include "keys.h"

using namespace halvane::import;

namespace {

// One line through the converter: "combo = action", "skip: reason" or "" when
// the line leaves no trace; a note is appended after " | ".
std::string outcome(std::string_view line) {
    ImportedConfig config;
    ConversionReport report;
    keys::convert_keys(line, config, report);
    std::string out;
    if (!config.key_bindings.empty())
        out = config.key_bindings[0].combo + " = " + config.key_bindings[0].action;
    for (const auto& s : report.skipped) out += "skip: " + s;
    for (const auto& n : report.notes) out += " | " + n;
    return out;
}

}  // namespace

TEST(ImportKeys, Lines) {
    const std::pair<const char*, const char*> cases[] = {
        {"OnDesktop Mouse1 :RootMenu", "skip: `OnDesktop Mouse1 :RootMenu` — mouse/context binding (not configurable in Halvane)"},
        {"Mod4 Mouse4 :NextWorkspace", "skip: `Mod4 Mouse4 :NextWorkspace` — mouse/context binding (not configurable in Halvane)"},
        {"OnTitlebar Double Mouse1 :Shade", "skip: `OnTitlebar Double Mouse1 :Shade` — mouse/context binding (not configurable in Halvane)"},
        {"Mod1 Move1 :StartMoving", "skip: `Mod1 Move1 :StartMoving` — mouse/context binding (not configurable in Halvane)"},
        {"Mod4 ClickLeft :Lower", "skip: `Mod4 ClickLeft :Lower` — mouse/context binding (not configurable in Halvane)"},
        {"Mod4 nearestcorner :Lower", "skip: `Mod4 nearestcorner :Lower` — mouse/context binding (not configurable in Halvane)"},
        // "On" must be spelled exactly so; "one" is a key.
        {"Mod4 one :Close", "Super+one = close"},
        {"Mod4 Shift Return :Exec xterm -e  top", "Super+Shift+Return = spawn:xterm -e  top"},
        {"Shift Control Mod1 Delete :Exit", "Alt+Control+Shift+Delete = quit"},
        {"None F1 :Exec foo", "F1 = spawn:foo"},
        {"x Mod4 :Close", "Super+x = close"},
        {"win ctrl alt super x :Close", "Super+Alt+Control+x = close"},
        {"Mod4 x Mod4 t :Exec foo", "skip: `Mod4 x Mod4 t :Exec foo` — multi-key chains aren't supported (use Halvane chords)"},
        {"Mod2 x :Exec foo", "skip: `Mod2 x :Exec foo` — modifier 'Mod2' not supported"},
        {"x y Mod5 :Exec foo", "skip: `x y Mod5 :Exec foo` — multi-key chains aren't supported (use Halvane chords)"},
        {"x Mod3 y :Exec foo", "skip: `x Mod3 y :Exec foo` — modifier 'Mod3' not supported"},
        {"Mod4 :Exec foo", "skip: `Mod4 :Exec foo` — no key in binding"},
        {"None :Exec foo", "skip: `None :Exec foo` — no key in binding"},
        {"Mod4 x :Exec", "skip: `Mod4 x :Exec` — empty exec command"},
        {"Mod4 x :", ""},
        {":Exec foo", ""},
        {"Mod4 x Exec foo", ""},
        {"# Mod4 x :Close", ""},
        {"! :Close", "! = close"},  // "!" is no comment marker here
        {"Mod4 t :EXEC xterm", "Super+t = spawn:xterm"},
        {"Mod4 t :ExecCommand a: b", "Super+t = spawn:a: b"},
        {"Mod4 k :KillWindow", "skip: `Mod4 k :KillWindow` — unrecognized command 'KillWindow'"},
        {"Mod4 k :Kill", "Super+k = close | Super+k → close: Kill (force) mapped to graceful close"},
        {"Mod4 f :Fullscreen", "Super+f = maximize | Super+f → maximize: Fluxbox Fullscreen mapped to maximize (no true fullscreen action)"},
        {"Mod1 Tab :NextWindow {groups}", "Alt+Tab = next-tab | Alt+Tab → next-tab: cycles tabs within the group, not all windows"},
        {"Mod1 Shift Tab :PrevWindow", "Alt+Shift+Tab = prev-tab | Alt+Shift+Tab → prev-tab: cycles tabs within the group, not all windows"},
        {"Mod4 Tab :NextTab", "Super+Tab = next-tab"},
        {"Mod4 s :StickWindow", "Super+s = toggle-sticky"},
        {"Mod4 s :ShadeWindow", "Super+s = shade"},
        {"Mod4 m :MinimizeWindow", "Super+m = minimize"},
        {"Mod4 m :Iconify", "Super+m = minimize"},
        {"Mod4 m :MaximizeWindow", "Super+m = maximize"},
        {"Mod4 Right :NextWorkspace", "Super+Right = desktop-next"},
        {"Mod4 Left :PrevWorkspace", "Super+Left = desktop-prev"},
        {"Mod4 1 :Workspace 0", "skip: `Mod4 1 :Workspace 0` — Workspace needs a numeric argument"},
        {"Mod4 1 :Workspace one", "skip: `Mod4 1 :Workspace one` — Workspace needs a numeric argument"},
        {"Mod4 1 :Workspace", "skip: `Mod4 1 :Workspace` — Workspace needs a numeric argument"},
        {"Mod4 1 :Workspace +1 extra", "Super+1 = desktop:1"},
        {"Mod4 1 :JumpToWorkspace +02", "Super+1 = desktop:2"},
        {"Mod4 1 :Workspace 4294967295", "Super+1 = desktop:4294967295"},
        {"Mod4 1 :Workspace 4294967296", "skip: `Mod4 1 :Workspace 4294967296` — Workspace needs a numeric argument"},
        {"Mod4 1 :Workspace -1", "skip: `Mod4 1 :Workspace -1` — Workspace needs a numeric argument"},
        {"Mod4 1 :SendToWorkspace 3", "Super+1 = move-to-desktop:3"},
        {"Mod4 1 :SendToWorkspace", "skip: `Mod4 1 :SendToWorkspace` — SendTo/TakeToWorkspace needs a number"},
        {"Mod4 1 :TakeToWorkspace 3", "Super+1 = move-to-desktop:3 | Super+1 → move-to-desktop:3: moves the window but doesn't follow it to the desktop"},
        {"Mod4 1 :TakeToWorkspace x", "skip: `Mod4 1 :TakeToWorkspace x` — SendTo/TakeToWorkspace needs a number"},
        {"Mod4 r :Reconfigure", "skip: `Mod4 r :Reconfigure` — no runtime config/style reload action"},
        {"Mod4 r :SetStyle foo", "skip: `Mod4 r :SetStyle foo` — no runtime config/style reload action"},
        {"Mod4 r :RootMenu", "skip: `Mod4 r :RootMenu` — menus are mouse-driven in Halvane"},
        {"Mod4 r :MacroCmd {Raise} {Focus}", "skip: `Mod4 r :MacroCmd {Raise} {Focus}` — compound MacroCmd not translatable"},
        {"Mod4 r :ToggleDecor", "skip: `Mod4 r :ToggleDecor` — no Halvane equivalent for 'ToggleDecor'"},
        {"Mod4 r :Tab 1", "skip: `Mod4 r :Tab 1` — no Halvane equivalent for 'Tab'"},
    };
    for (const auto& [line, want] : cases) EXPECT_EQ(outcome(line), want) << line;
}

TEST(ImportKeys, DuplicatesAndCounts) {
    ImportedConfig config;
    // Held before this file: only this file's combinations count as duplicates.
    config.key_bindings.push_back({"x", "quit"});
    ConversionReport report;
    const size_t n = keys::convert_keys(
        "Mod4 Return :Exec a\r\n"
        "Mod4 Return :Kill\n"
        "Mod4 return :Exec b\n"
        "Mod4 q :Bogus\n"
        "Mod4 q :Close\n"
        "\n"
        "x :Close\n",
        config, report);
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(config.key_bindings, (std::vector<KeyBinding>{{"x", "quit"},
                                                            {"Super+Return", "spawn:a"},
                                                            {"Super+return", "spawn:b"},
                                                            {"Super+q", "close"},
                                                            {"x", "close"}}));
    // The duplicate gets no note although its command carries one.
    EXPECT_TRUE(report.notes.empty());
    EXPECT_EQ(report.skipped, (std::vector<std::string>{
                                  "`Mod4 Return :Kill` — duplicate of an earlier binding for Super+Return",
                                  "`Mod4 q :Bogus` — unrecognized command 'Bogus'",
                              }));

    ImportedConfig none;
    EXPECT_EQ(keys::convert_keys("# nothing\nOnDesktop Mouse1 :RootMenu\n", none, report), 0u);
}

TEST(ImportKeys, NumbersAndMouseWords) {
    EXPECT_EQ(keys::parse_number(" 7 words"), 7u);
    EXPECT_EQ(keys::parse_number("+"), std::nullopt);
    EXPECT_EQ(keys::parse_number("++1"), std::nullopt);
    EXPECT_EQ(keys::parse_number("1x"), std::nullopt);
    EXPECT_EQ(keys::parse_number(""), std::nullopt);
    EXPECT_TRUE(keys::is_mouse_word("On"));
    EXPECT_FALSE(keys::is_mouse_word("O"));
    EXPECT_FALSE(keys::is_mouse_word("ondesktop"));
    EXPECT_TRUE(keys::is_mouse_word("MOUSE1"));
    EXPECT_TRUE(keys::is_mouse_word("Double"));
    EXPECT_FALSE(keys::is_mouse_word("Doubles"));
}
