/*
 * Tests keys::convert_keys, which reads Fluxbox keys-file text line by line into an
 * ImportedConfig. It adds key bindings, [[mouse]] bindings, bindings kept as comments, and new
 * combinations for the chord leader and argument key when a line takes theirs. Each dropped line
 * gets a reason in the report's skipped list, and each lossy conversion gets a note. The table
 * tests flatten one line's effect into a string through outcome(). Later tests pass a
 * keyboard::Layout, so a symbol typed with Shift is written as the key it sits on, and they check
 * each combination against parse_combo and that layout.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "action.h"
#include "keys.h"
#include "keys/keys.h"

using namespace halvane::import;

namespace {

// One line through the converter: "combo = action", "skip: reason" or "" when
// the line leaves no trace; a note is appended after " | ".
std::string outcome(std::string_view line) {
    // Fresh objects on each call mean the desktop limit is the default one and nothing is a
    // duplicate of an earlier line. Only the first key binding is shown, and a mouse binding
    // prints as context, then modifiers if any, then button.
    ImportedConfig config;
    ConversionReport report;
    keys::convert_keys(line, config, report);
    std::string out;
    if (!config.key_bindings.empty())
        out = config.key_bindings[0].combo + " = " + config.key_bindings[0].action;
    for (const MouseBinding& m : config.mouse_bindings)
        out += "[[mouse]] " + m.context + " " + (m.mods.empty() ? "" : m.mods + " ") + std::to_string(m.button) +
               " = " + m.action;
    for (const auto& s : report.skipped) out += "skip: " + s;
    for (const auto& n : report.notes) out += " | " + n;
    return out;
}

}  // namespace

// Modifiers are renamed and put in one order, Super, Alt, Control, Shift, wherever they stand:
// "Shift Control Mod1 Delete" becomes Alt+Control+Shift+Delete, and "c Mod4" becomes Super+c.
// None, win, ctrl, alt and super are read as modifiers, while Mod2, Mod3 and a second key are
// refused. A line with nothing after its colon, with no colon, or starting with a comment sign
// gives neither a binding nor a skip.
TEST(ImportKeys, Lines) {
    // A workspace number takes one optional plus and leading zeros, and whatever follows it is
    // ignored, so "+1 extra" is desktop 1 and "+02" is desktop 2. 0, words, a minus and
    // 4294967296, one past the largest 32-bit value, are refused as not numeric. 4294967295 is
    // read and then found beyond the 4 desktops. With no count set, 4 is the limit: desktop 4
    // binds, and desktop 5 is kept as a comment.
    const std::pair<const char*, const char*> cases[] = {
        {"OnDesktop Mouse1 :RootMenu", "[[mouse]] root 1 = root-menu"},
        {"Mod4 Mouse4 :NextWorkspace", "skip: `Mod4 Mouse4 :NextWorkspace` — no OnDesktop, OnTitlebar or OnWindow context"},
        {"OnTitlebar Double Mouse1 :Shade", "skip: `OnTitlebar Double Mouse1 :Shade` — Halvane binds no double clicks (a double click on a title bar shades the window)"},
        {"Mod1 Move1 :StartMoving", "skip: `Mod1 Move1 :StartMoving` — no OnDesktop, OnTitlebar or OnWindow context"},
        {"Mod4 ClickLeft :Lower", "skip: `Mod4 ClickLeft :Lower` — unknown word 'ClickLeft' in a mouse binding"},
        {"Mod4 nearestcorner :Lower", "skip: `Mod4 nearestcorner :Lower` — unknown word 'nearestcorner' in a mouse binding"},
        // "On" must be spelled exactly so; "one" is a key word, though no key halvane knows.
        {"Mod4 one :Close", "skip: `Mod4 one :Close` — Halvane has no key named 'one'"},
        {"Mod4 Shift Return :Exec xterm -e  top", "Super+Shift+Return = spawn:xterm -e  top"},
        {"Shift Control Mod1 Delete :Exit", "Alt+Control+Shift+Delete = quit"},
        {"None F1 :Exec foo", "F1 = spawn:foo"},
        {"c Mod4 :Close", "Super+c = close"},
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
        // Fluxbox reads a line that starts with "!" as a comment, as one with "#".
        {"! :Close", ""},
        {"!Mod4 q :Close", ""},
        {"! Note: the volume keys", ""},
        {"Mod4 t :EXEC xterm", "Super+t = spawn:xterm"},
        {"Mod4 t :ExecCommand a: b", "Super+t = spawn:a: b"},
        {"Mod4 k :KillWindow", "Super+k = kill"},
        {"Mod4 k :Kill", "Super+k = kill"},
        {"Mod4 f :Fullscreen", "Super+f = fullscreen"},
        {"Mod1 Tab :NextWindow {groups} (workspace=[current])", "Alt+Tab = next-window"},
        {"Mod1 Tab :NextWindow {groups}", "Alt+Tab = next-window"},
        {"Mod1 Tab :NextGroup", "Alt+Tab = next-window"},
        {"Mod1 Shift Tab :PrevGroup (workspace=[current])", "Alt+Shift+Tab = prev-window"},
        {"Mod1 Shift Tab :PrevWindow", "Alt+Shift+Tab = prev-window | Alt+Shift+Tab → prev-window: cycles tabbed groups, not each tab (next-tab/prev-tab walk a group)"},
        {"Mod1 Tab :NextWindow {static groups} (Minimized=no)", "Alt+Tab = next-window | Alt+Tab → next-window: walks the stacking order, not the {static} order; pattern (Minimized=no) dropped"},
        {"Mod1 Tab :NextWindow {groups} (class=XTerm", "Alt+Tab = next-window | Alt+Tab → next-window: `(class=XTerm` dropped"},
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
        {"Mod4 1 :Workspace 4294967295", "skip: `Mod4 1 :Workspace 4294967295` — desktop 4294967295 is beyond the 4 desktop(s) of this setup; written as a comment in keys.toml"},
        {"Mod4 1 :Workspace 4294967296", "skip: `Mod4 1 :Workspace 4294967296` — Workspace needs a numeric argument"},
        {"Mod4 1 :Workspace -1", "skip: `Mod4 1 :Workspace -1` — Workspace needs a numeric argument"},
        {"Mod4 1 :SendToWorkspace 3", "Super+1 = move-to-desktop:3"},
        {"Mod4 1 :SendToWorkspace", "skip: `Mod4 1 :SendToWorkspace` — SendTo/TakeToWorkspace needs a number"},
        {"Mod4 1 :TakeToWorkspace 3", "Super+1 = move-to-desktop:3 | Super+1 → move-to-desktop:3: moves the window but doesn't follow it to the desktop"},
        {"Mod4 1 :TakeToWorkspace x", "skip: `Mod4 1 :TakeToWorkspace x` — SendTo/TakeToWorkspace needs a number"},
        {"Mod4 r :Reconfigure", "Super+r = reconfigure"},
        {"Mod4 r :Reconfig", "Super+r = reconfigure"},
        {"Mod4 r :ReloadStyle", "Super+r = reconfigure | Super+r → reconfigure: reloads the whole configuration, the theme with it"},
        {"Mod4 r :Restart", "Super+r = restart"},
        {"Mod4 r :Restart openbox", "skip: `Mod4 r :Restart openbox` — Restart with another program not translatable (Halvane restarts itself)"},
        {"Mod4 r :SetStyle foo", "skip: `Mod4 r :SetStyle foo` — no action switches the theme (set `theme` in config.toml)"},
        {"Mod4 r :RootMenu", "Super+r = root-menu"},
        {"Mod4 r :WindowMenu", "Super+r = window-menu"},
        {"Mod4 r :ClientMenu", "Super+r = window-list"},
        {"Mod4 r :WorkspaceMenu", "Super+r = window-list | Super+r → window-list: opens the window list, which has no desktop add/remove/rename rows"},
        {"Mod4 r :HideMenus", "skip: `Mod4 r :HideMenus` — no Halvane equivalent for 'HideMenus'"},
        {"Mod4 d :ShowDesktop", "Super+d = show-desktop"},
        {"Mod4 q :Quit", "Super+q = quit"},
        {"Mod4 Left :MoveTabLeft", "Super+Left = move-tab-left"},
        {"Mod4 Right :MoveTabRight", "Super+Right = move-tab-right"},
        {"Mod4 d :DetachClient", "Super+d = detach"},
        {"Mod4 Right :RightWorkspace", "Super+Right = desktop-next | Super+Right → desktop-next: wraps around from the last desktop to the first"},
        {"Mod4 Left :LeftWorkspace", "Super+Left = desktop-prev | Super+Left → desktop-prev: wraps around from the first desktop to the last"},
        {"Mod4 Right :NextWorkspace 1", "Super+Right = desktop-next"},
        {"Mod4 Right :NextWorkspace 2", "skip: `Mod4 Right :NextWorkspace 2` — NextWorkspace with a step other than 1 not translatable"},
        {"Mod4 h :SendToNextHead", "Super+h = move-to-monitor:next"},
        {"Mod4 h :SendToPrevHead", "Super+h = move-to-monitor:prev"},
        {"Mod4 Left :MoveLeft 20", "Super+Left = move-left:20"},
        {"Mod4 Down :MoveDown +5", "Super+Down = move-down:5"},
        {"Mod4 Up :MoveUp 0", "skip: `Mod4 Up :MoveUp 0` — MoveUp needs a number of pixels"},
        {"Mod4 Right :MoveRight 10%", "skip: `Mod4 Right :MoveRight 10%` — MoveRight needs a number of pixels"},
        {"Mod4 r :Raise", "skip: `Mod4 r :Raise` — no Halvane equivalent for 'Raise'"},
        {"Mod4 r :Lower", "skip: `Mod4 r :Lower` — no Halvane equivalent for 'Lower'"},
        {"Mod4 r :RaiseLayer", "skip: `Mod4 r :RaiseLayer` — no Halvane equivalent for 'RaiseLayer'"},
        {"Mod4 r :SetLayer Top", "skip: `Mod4 r :SetLayer Top` — no Halvane equivalent for 'SetLayer'"},
        {"Mod4 r :SendToNextWorkspace", "skip: `Mod4 r :SendToNextWorkspace` — no Halvane equivalent for 'SendToNextWorkspace'"},
        // Keys are checked with the window manager's own parser.
        // Every X key name, as X spells it.
        {"Mod4 KP_Add :Exec a", "Super+KP_Add = spawn:a"},
        {"KP_Enter :Exec a", "KP_Enter = spawn:a"},
        {"Mod4 F13 :Exec a", "Super+F13 = spawn:a"},
        {"XF86MyComputer :Exec a", "XF86MyComputer = spawn:a"},
        {"Mod4 eacute :Exec a", "Super+eacute = spawn:a"},
        {"Mod4 Shift Cyrillic_es :Close", "Super+Shift+Cyrillic_es = close"},
        {"Mod4 nosuchkey :Exec a", "skip: `Mod4 nosuchkey :Exec a` — Halvane has no key named 'nosuchkey'"},
        // A modifier key is never bound on its own.
        {"Caps_Lock :Exec a", "skip: `Caps_Lock :Exec a` — 'Caps_Lock' is a modifier key, which Halvane does not bind"},
        {"Super_L :RootMenu", "skip: `Super_L :RootMenu` — 'Super_L' is a modifier key, which Halvane does not bind"},
        {"176 :Exec amixer sset Master,0 1+", "skip: `176 :Exec amixer sset Master,0 1+` — raw keycode 176 — Halvane binds key names only"},
        {"Mod4 F12 :Exec a", "Super+F12 = spawn:a"},
        {"XF86AudioRaiseVolume :Exec a", "XF86AudioRaiseVolume = spawn:a"},
        {"Mod4 7 :Exec a", "Super+7 = spawn:a"},
        {"Mod4 r :MacroCmd {Raise} {Focus}", "skip: `Mod4 r :MacroCmd {Raise} {Focus}` — compound MacroCmd not translatable"},
        {"Mod4 r :ToggleDecor", "skip: `Mod4 r :ToggleDecor` — no Halvane equivalent for 'ToggleDecor'"},
        {"Mod4 r :Tab 1", "skip: `Mod4 r :Tab 1` — no Halvane equivalent for 'Tab'"},
        // Key modes: a line of another mode than the default one, and the switch between them.
        {"Resize: Left :ResizeHorizontal -10", "skip: `Resize: Left :ResizeHorizontal -10` — binding of key mode 'Resize' (Halvane has no key modes)"},
        {"default: Mod4 c :Close", "Super+c = close"},
        {"Mod4 r :KeyMode Resize", "skip: `Mod4 r :KeyMode Resize` — Halvane has no key modes"},
        {"F1: Exec xterm", "F1 = spawn:xterm"},
        // Desktops beyond the four of a setup that sets no count.
        {"Mod4 4 :Workspace 4", "Super+4 = desktop:4"},
        {"Mod4 5 :SendToWorkspace 5", "skip: `Mod4 5 :SendToWorkspace 5` — desktop 5 is beyond the 4 desktop(s) of this setup; written as a comment in keys.toml"},
    };
    // Command names match in any case, as EXEC shows. ExecCommand keeps the colon inside its
    // command, and the arguments or pattern a cycling command carries are dropped, with a note
    // when they change its meaning.
    for (const auto& [line, want] : cases) EXPECT_EQ(outcome(line), want) << line;
}

// Mouse lines become [[mouse]] entries where halvane's mouse bindings can say
// the same: Debian's own lines first.
TEST(ImportKeys, MouseLines) {
    // OnDesktop maps to root, OnWindow to window and OnTitlebar to titlebar, in any case of the
    // words, as the last row shows; other contexts are refused. A desktop click and a title-bar
    // press take no modifier, and a window press needs one. A MacroCmd converts only where Raise
    // and Focus, which every press already does, leave a single command the mouse bindings have.
    // Click binds as a press, with a note, and buttons above 5 are refused.
    const std::pair<const char*, const char*> cases[] = {
        {"OnDesktop Mouse1 :HideMenus", "skip: `OnDesktop Mouse1 :HideMenus` — a click outside an open menu closes it in Halvane"},
        {"OnDesktop Mouse2 :WorkspaceMenu", "[[mouse]] root 2 = window-list | root button 2 → window-list: opens the window list, which has no desktop add/remove/rename rows"},
        {"OnDesktop Mouse3 :RootMenu", "[[mouse]] root 3 = root-menu"},
        {"OnDesktop Mouse4 :PrevWorkspace", "skip: `OnDesktop Mouse4 :PrevWorkspace` — Halvane's mouse bindings have no action for 'PrevWorkspace'"},
        {"OnToolbar Mouse4 :PrevWindow {static groups} (iconhidden=no)", "skip: `OnToolbar Mouse4 :PrevWindow {static groups} (iconhidden=no)` — Halvane's mouse bindings have no OnToolbar context"},
        {"OnWindow Mod1 Mouse1 :MacroCmd {Raise} {Focus} {StartMoving}", "[[mouse]] window Alt 1 = move"},
        {"OnWindowBorder Move1 :StartMoving", "skip: `OnWindowBorder Move1 :StartMoving` — Halvane's mouse bindings have no OnWindowBorder context"},
        {"OnWindow Mod1 Mouse3 :MacroCmd {Raise} {Focus} {StartResizing NearestCorner}", "[[mouse]] window Alt 3 = resize | window Alt+button 3 → resize: resizes from the bottom-right corner, not by 'NearestCorner'"},
        {"OnWindow Mod1 Mouse2 :Lower", "[[mouse]] window Alt 2 = lower"},
        {"OnTitlebar Control Mouse1 :StartTabbing", "skip: `OnTitlebar Control Mouse1 :StartTabbing` — Halvane's title-bar bindings take no modifiers (one with a modifier applies over the whole window)"},
        {"OnTitlebar Mouse1 :MacroCmd {Raise} {Focus} {ActivateTab}", "skip: `OnTitlebar Mouse1 :MacroCmd {Raise} {Focus} {ActivateTab}` — nothing left to bind: every title-bar press raises and focuses the window and selects its tab"},
        {"OnTitlebar Move1  :StartMoving", "[[mouse]] titlebar 1 = move"},
        {"OnTitlebar Mouse2 :Lower", "[[mouse]] titlebar 2 = lower"},
        {"OnTitlebar Mouse3 :WindowMenu", "[[mouse]] titlebar 3 = window-menu"},
        {"OnTitlebar Mouse2 :StartTabbing", "[[mouse]] titlebar 2 = group"},
        // Others a user may have.
        {"OnWindow Mod4 Shift Mouse1 :StartResizing BottomRight", "[[mouse]] window Super+Shift 1 = resize"},
        {"OnWindow Mod4 Mouse1 :Focus", "skip: `OnWindow Mod4 Mouse1 :Focus` — nothing left to bind: every press raises and focuses the window"},
        {"OnWindow Mod4 Mouse2 :Raise", "[[mouse]] window Super 2 = raise"},
        {"OnWindow Mod1 Mouse1 :MacroCmd {Raise} {StartMoving} {Lower}", "skip: `OnWindow Mod1 Mouse1 :MacroCmd {Raise} {StartMoving} {Lower}` — compound MacroCmd not translatable"},
        {"OnTitlebar Mouse4 :NextTab", "[[mouse]] titlebar 4 = next-tab"},
        {"OnTitlebar Click3 :KillWindow", "[[mouse]] titlebar 3 = close | titlebar button 3 → close: Kill (force) mapped to graceful close; runs on the press, not on the release"},
        {"OnTitlebar Move2 :Lower", "skip: `OnTitlebar Move2 :Lower` — a drag starts only a move, a resize or tabbing in Halvane"},
        {"OnDesktop Mouse1 :Exec xterm -e top", "[[mouse]] root 1 = spawn:xterm -e top"},
        {"OnDesktop Mouse1 :Exec", "skip: `OnDesktop Mouse1 :Exec` — empty exec command"},
        {"OnDesktop Mouse1 :Close", "skip: `OnDesktop Mouse1 :Close` — 'Close' acts on a window, and a desktop click has none"},
        {"OnDesktop Mod4 Mouse3 :RootMenu", "skip: `OnDesktop Mod4 Mouse3 :RootMenu` — Halvane's desktop clicks take no modifiers"},
        {"OnWindow Mouse1 :StartMoving", "skip: `OnWindow Mouse1 :StartMoving` — Halvane's window bindings need a modifier (a plain click belongs to the application)"},
        {"OnWindow Mod2 Mouse1 :StartMoving", "skip: `OnWindow Mod2 Mouse1 :StartMoving` — modifier 'Mod2' not supported"},
        {"OnWindow Mod4 Mouse8 :Close", "skip: `OnWindow Mod4 Mouse8 :Close` — Halvane binds mouse buttons 1 to 5 only"},
        {"OnWindow Mod4 :Close", "skip: `OnWindow Mod4 :Close` — no mouse button in binding"},
        {"OnWindow OnTitlebar Mod4 Mouse1 :Close", "skip: `OnWindow OnTitlebar Mod4 Mouse1 :Close` — a binding for several contexts not translatable"},
        {"OnWindow Mod4 Mouse1 Mouse2 :Close", "skip: `OnWindow Mod4 Mouse1 Mouse2 :Close` — multi-button chains aren't supported"},
        {"OnWindow Mod4 Mouse1 :ToggleDecor", "skip: `OnWindow Mod4 Mouse1 :ToggleDecor` — Halvane's mouse bindings have no action for 'ToggleDecor'"},
        {"ondesktop mouse3 :rootmenu", "[[mouse]] root 3 = root-menu"},
    };
    for (const auto& [line, want] : cases) EXPECT_EQ(outcome(line), want) << line;

    // The same press twice: the first line holds it, as for keys.
    ImportedConfig config;
    ConversionReport report;
    // Move1 and Mouse1 count as the same titlebar button 1, so the drag on the second line is a
    // duplicate and the first line's lower keeps the button.
    keys::convert_keys("OnTitlebar Mouse1 :Lower\nOnTitlebar Move1 :StartMoving\n", config, report);
    EXPECT_EQ(config.mouse_bindings, (std::vector<MouseBinding>{{"titlebar", 1, "", "lower"}}));
    EXPECT_EQ(report.skipped, std::vector<std::string>{
                                  "`OnTitlebar Move1 :StartMoving` — duplicate of an earlier binding for titlebar button 1"});

    // A press that only raises and a drag of the same button: the press
    // raises anyway, so the drag holds the button.
    for (const char* lines : {"OnWindow Mod1 Mouse1 :Raise\nOnWindow Mod1 Move1 :StartMoving\n",
                              "OnWindow Mod1 Move1 :StartMoving\nOnWindow Mod1 Mouse1 :Raise\n"}) {
        ImportedConfig split;
        ConversionReport split_report;
        // Both orders give the same single move binding, so the order of the lines does not decide
        // it.
        keys::convert_keys(lines, split, split_report);
        EXPECT_EQ(split.mouse_bindings, (std::vector<MouseBinding>{{"window", 1, "Alt", "move"}})) << lines;
    }
}

// The returned count is the whole size of key_bindings: here it is 4, counting the binding held
// before the call, though the text adds only 3. Lines may end in \r\n as well as \n. A duplicate
// is named in its skip by its own spelling, Super+return, not by the one it collides with.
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
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(config.key_bindings, (std::vector<KeyBinding>{{"x", "quit"},
                                                            {"Super+Return", "spawn:a"},
                                                            {"Super+q", "close"},
                                                            {"x", "close"}}));
    // The duplicate gets no note although its command carries one.
    EXPECT_TRUE(report.notes.empty());
    EXPECT_EQ(report.skipped, (std::vector<std::string>{
                                  "`Mod4 Return :Kill` — duplicate of an earlier binding for Super+Return",
                                  // The same key to the window manager, whatever its case.
                                  "`Mod4 return :Exec b` — duplicate of an earlier binding for Super+return",
                                  "`Mod4 q :Bogus` — unrecognized command 'Bogus'",
                              }));

    ImportedConfig none;
    // A mouse line adds to mouse_bindings but not to the count, so text with only comments and
    // mouse lines returns 0.
    EXPECT_EQ(keys::convert_keys("# nothing\nOnDesktop Mouse1 :RootMenu\n", none, report), 0u);
}

// A binding of the built-in chord leader or argument key runs, as in Fluxbox:
// the built-in moves to a combination the bindings leave free.
TEST(ImportKeys, BindingsOfTheChordLeaderAndArgumentKeyWin) {
    // leader and argument are the combinations the built-in keys are expected to move to, or
    // nullopt where they stay.
    struct Case {
        const char* keys;
        std::optional<std::string> leader, argument;
    };
    // The free combination is looked for first with Shift, then with Control, on the same letter.
    // With all eight Super combinations of x taken, the leader goes to Super+Shift+a. Spellings
    // compare as one key, so Mod4 X takes Super+x and Win u takes Super+u. The leader also passes
    // over Super+Shift+x when only a binding kept as a comment uses it.
    const Case cases[] = {
        {"Mod4 x :Exec power-menu\n", "Super+Shift+x", std::nullopt},
        {"Mod4 u :Shade\n", std::nullopt, "Super+Shift+u"},
        // Any spelling of the same key; the next free combination.
        {"Mod4 X :Exec a\nMod4 Shift x :Exec b\nWin u :Shade\nShift Mod4 u :Close\n", "Super+Control+x",
         "Super+Control+u"},
        // Every neighbour taken: another letter.
        {"Mod4 x :Close\nMod4 Shift x :Close\nMod4 Control x :Close\nMod4 Mod1 x :Close\n"
         "Mod4 Control Shift x :Close\nMod4 Mod1 Shift x :Close\nMod4 Mod1 Control x :Close\n"
         "Mod4 Mod1 Control Shift x :Close\n",
         "Super+Shift+a", std::nullopt},
        // Nor a binding kept as a comment, for a desktop beyond the count.
        {"Mod4 x :Close\nMod4 Shift x :Workspace 9\n", "Super+Control+x", std::nullopt},
        // Only what is bound counts: other keys, lines left out, another modifier.
        {"Mod4 Shift x :Exec a\nMod4 x :MacroCmd {Raise} {Focus}\nMod1 u :Shade\nMod4 x Mod4 u :Close\n",
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        ImportedConfig config;
        ConversionReport report;
        keys::convert_keys(c.keys, config, report);
        EXPECT_EQ(config.chord_leader, c.leader) << c.keys;
        EXPECT_EQ(config.argument_key, c.argument) << c.keys;
        // One note is added for each built-in key that moved, and none when both stay.
        EXPECT_EQ(report.notes.size(), size_t(c.leader.has_value()) + size_t(c.argument.has_value())) << c.keys;
    }
    ConversionReport report;
    ImportedConfig config;
    keys::convert_keys("Mod4 x :Exec power-menu\n", config, report);
    EXPECT_EQ(report.notes, std::vector<std::string>{
                                "Super+x is bound in your keys file and is Halvane's built-in chord leader: the "
                                "chord leader moves to Super+Shift+x (`chord-leader` in keys.toml), so your binding "
                                "runs"});
}

// Every action the converter writes is one the window manager reads.
// Bindings to desktops beyond the init file's count are kept aside, and claim
// no combination.
TEST(ImportKeys, DesktopsBeyondTheCount) {
    ImportedConfig config;
    // With a count of 2, Workspace 3 is set aside as a commented binding and a skip. It claims no
    // combination, so the TakeToWorkspace line after it binds Control+F3 for real, and the return
    // counts only the two live bindings.
    config.workspace_count = 2;
    ConversionReport report;
    EXPECT_EQ(keys::convert_keys("Control F2 :Workspace 2\n"
                                 "Control F3 :Workspace 3\n"
                                 "Control F3 :TakeToWorkspace 1\n",
                                 config, report),
              2u);
    EXPECT_EQ(config.key_bindings,
              (std::vector<KeyBinding>{{"Control+F2", "desktop:2"}, {"Control+F3", "move-to-desktop:1"}}));
    EXPECT_EQ(config.commented_bindings, (std::vector<KeyBinding>{{"Control+F3", "desktop:3"}}));
    EXPECT_EQ(report.skipped, std::vector<std::string>{"`Control F3 :Workspace 3` — desktop 3 is beyond the 2 "
                                                       "desktop(s) of this setup; written as a comment in keys.toml"});
}

TEST(ImportKeys, ActionsAreInTheWindowManagersVocabulary) {
    // Each Fluxbox command the converter maps, one per line, must give exactly one binding whose
    // action Action::parse accepts, including the commands whose conversion carries a note.
    const char* lines[] = {"Mod4 a :Exec xterm",      "Mod4 a :Close",          "Mod4 a :Kill",
                           "Mod4 a :Exit",            "Mod4 a :Stick",          "Mod4 a :Shade",
                           "Mod4 a :Iconify",         "Mod4 a :Maximize",       "Mod4 a :Fullscreen",
                           "Mod4 a :NextTab",         "Mod4 a :PrevTab",        "Mod4 a :MoveTabLeft",
                           "Mod4 a :MoveTabRight",    "Mod4 a :DetachClient",   "Mod4 a :NextWindow",
                           "Mod4 a :PrevWindow",      "Mod4 a :NextWorkspace",  "Mod4 a :PrevWorkspace",
                           "Mod4 a :RightWorkspace",  "Mod4 a :LeftWorkspace",  "Mod4 a :Workspace 2",
                           "Mod4 a :SendToWorkspace 2", "Mod4 a :TakeToWorkspace 2", "Mod4 a :SendToNextHead",
                           "Mod4 a :SendToPrevHead",  "Mod4 a :MoveLeft 5",     "Mod4 a :MoveRight 5",
                           "Mod4 a :MoveUp 5",        "Mod4 a :MoveDown 5",     "Mod4 a :ShowDesktop",
                           "Mod4 a :Reconfigure",     "Mod4 a :ReloadStyle",    "Mod4 a :Restart",
                           "Mod4 a :RootMenu",        "Mod4 a :WindowMenu",     "Mod4 a :ClientMenu",
                           "Mod4 a :WorkspaceMenu"};
    for (const char* line : lines) {
        ImportedConfig config;
        ConversionReport report;
        keys::convert_keys(line, config, report);
        ASSERT_EQ(config.key_bindings.size(), 1u) << line;
        EXPECT_TRUE(halvane::Action::parse(config.key_bindings[0].action)) << line << " → " << config.key_bindings[0].action;
    }
}

TEST(ImportKeys, NumbersAndMouseWords) {
    // parse_number skips leading blanks and takes one plus sign. A blank after the digits ends the
    // number and the rest is ignored, but a letter right after the digits, a second plus, or no
    // digit at all gives nullopt.
    EXPECT_EQ(keys::parse_number(" 7 words"), 7u);
    EXPECT_EQ(keys::parse_number("+"), std::nullopt);
    EXPECT_EQ(keys::parse_number("++1"), std::nullopt);
    EXPECT_EQ(keys::parse_number("1x"), std::nullopt);
    EXPECT_EQ(keys::parse_number(""), std::nullopt);
    // is_mouse_word takes "On" only as the whole word and refuses ondesktop, takes Mouse1 in
    // capitals, and takes Double but not a longer word.
    EXPECT_TRUE(keys::is_mouse_word("On"));
    EXPECT_FALSE(keys::is_mouse_word("O"));
    EXPECT_FALSE(keys::is_mouse_word("ondesktop"));
    EXPECT_TRUE(keys::is_mouse_word("MOUSE1"));
    EXPECT_TRUE(keys::is_mouse_word("Double"));
    EXPECT_FALSE(keys::is_mouse_word("Doubles"));
}

// A symbol typed with Shift has no key code of its own: it is written as the
// key it sits on, with the line's modifiers, as Fluxbox binds it; one that no
// key types, or that sits on a key the window manager cannot bind, is left
// out and named. Whatever is written binds on the layout's keys.
TEST(ImportKeys, SymbolsAreBoundAsTheKeysTheySitOn) {
    using halvane::import::keyboard::Layout;
    // A US layout built without a display; its description carries the reason given here, as the
    // US constant below shows.
    const Layout us = keyboard::us("DISPLAY is not set");
    // A display whose plus key gives asterisk with Shift, with a key the
    // window manager cannot bind by name, and a second key giving 1.
    const std::vector<uint32_t> rows = {'1',     XK_exclam,    // 8
                                        XK_plus, XK_asterisk,  // 9
                                        0x0F00,  XK_at,        // 10: no name for the key
                                        '1',     XK_dollar};   // 11: 1 binds this key too
    const Layout other = Layout::make("the keyboard of display :7", 8, rows, 2, true);
    // The X server's French layout (AZERTY: é on the key marked 2, 2 with
    // Shift), and Russian with US as the second group, from key code 10.
    const Layout fr = Layout::make("the keyboard of display :8", 10,
                                   {XK_ampersand, '1', XK_ampersand, '1',   // 10
                                    XK_eacute, '2', XK_eacute, '2',         // 11
                                    XK_quotedbl, '3', XK_quotedbl, '3'},    // 12
                                   4, true);
    // Cyrillic letters in the first group and Latin letters in the second, on key codes 53 to 55.
    const Layout ru_us = Layout::make("the keyboard of display :9", 53,
                                      {XK_Cyrillic_che, XK_Cyrillic_CHE, 'x', 'X',   // 53
                                       XK_Cyrillic_es, XK_Cyrillic_ES, 'c', 'C',     // 54
                                       XK_Cyrillic_a, XK_Cyrillic_A, 'f', 'F'},      // 55
                                      4, true);
    constexpr std::string_view US = "a US keyboard (DISPLAY is not set)";
    // layout is held by reference so the check in the loop can tell the US layout by its address.
    struct Case {
        const Layout& layout;
        const char* keys;
        std::string want;
    };
    // A symbol a key types without Shift binds as written. One typed with Shift is written as that
    // key's unshifted symbol, keeping only the modifiers the line names. On AZERTY, "Mod4 2" gives
    // Super+eacute without Shift, while "Mod4 Shift 3" keeps Shift and gives Super+Shift+quotedbl.
    // A symbol that no key types, or that sits on a key Halvane cannot name, is skipped, and the
    // skip names the keyboard by its description.
    const Case cases[] = {
        // The digits of AZERTY, typed with Shift: Fluxbox binds their keys
        // without it, so does what is written.
        {fr, "Mod4 2 :SendToWorkspace 2",
         "Super+eacute = move-to-desktop:2 | Super+eacute → move-to-desktop:2: 2 sits on the eacute key of the "
         "keyboard of display :8: bound as that key, as Fluxbox binds it"},
        {fr, "Mod4 Shift 3 :Close", "Super+Shift+quotedbl = close"},
        {fr, "Mod4 eacute :Close", "Super+eacute = close"},
        // Latin letters in the second group bind as written.
        {ru_us, "Mod4 Shift c :Close", "Super+Shift+c = close"},
        {ru_us, "Mod4 f :Close", "Super+f = close"},
        {ru_us, "Mod4 Cyrillic_es :Close", "Super+Cyrillic_es = close"},
        {us, "Mod4 shift plus :Maximize",
         fmt::format("Super+Shift+equal = maximize | Super+Shift+equal → maximize: plus sits on the equal key of {}: "
                     "bound as that key, as Fluxbox binds it", US)},
        {us, "Mod4 shift exclam :Exec a",
         fmt::format("Super+Shift+1 = spawn:a | Super+Shift+1 → spawn:a: exclam sits on the 1 key of {}: bound as "
                     "that key, as Fluxbox binds it", US)},
        {us, "Mod4 Shift question :Close", "Super+Shift+slash = close"},
        {us, "Mod4 Shift asterisk :Close", "Super+Shift+8 = close"},
        {us, "Mod4 Shift numbersign :Close", "Super+Shift+3 = close"},
        // Fluxbox binds the key with the modifiers the line names, no more.
        {us, "Mod4 plus :Close", "Super+equal = close"},
        // Its note goes with the command's.
        {us, "Mod1 Shift bar :NextWindow", "Alt+Shift+backslash = next-window"},
        {us, "Mod4 Shift 1 :Close\nMod4 Shift exclam :Exec a",
         "Super+Shift+1 = closeskip: `Mod4 Shift exclam :Exec a` — duplicate of an earlier binding for Super+Shift+1"},
        // A key's own symbol, and symbols beyond the US main block, as written.
        {us, "Mod4 Shift A :Close", "Super+Shift+A = close"},
        {us, "Mod4 less :Close", "Super+less = close"},
        {us, "Mod4 XF86AudioPlay :Exec a", "Super+XF86AudioPlay = spawn:a"},
        {other, "Mod4 shift plus :Close", "Super+Shift+plus = close"},
        {other, "Mod4 Shift asterisk :Close", "Super+Shift+plus = close"},
        {other, "Mod4 question :Close",
         "skip: `Mod4 question :Close` — no key of the keyboard of display :7 types 'question'"},
        {other, "Mod4 XF86AudioPlay :Close",
         "skip: `Mod4 XF86AudioPlay :Close` — no key of the keyboard of display :7 types 'XF86AudioPlay'"},
        {other, "Mod4 at :Close",
         "skip: `Mod4 at :Close` — 'at' is on a key of the keyboard of display :7 that Halvane cannot bind"},
        {other, "Mod4 dollar :Close", "Super+1 = close"},
    };
    // Notes are compared only for cases whose expected text contains " | ", so a rewrite whose
    // note is left out of want still passes.
    for (const Case& c : cases) {
        ImportedConfig config;
        ConversionReport report;
        const size_t n = keys::convert_keys(c.keys, config, report, c.layout);
        std::string got;
        if (!config.key_bindings.empty()) got = config.key_bindings[0].combo + " = " + config.key_bindings[0].action;
        for (const auto& s : report.skipped) got += "skip: " + s;
        if (c.want.find(" | ") != std::string::npos)
            for (const auto& note : report.notes) got += " | " + note;
        EXPECT_EQ(got, c.want) << c.keys;
        // Every binding counted is one the window manager binds on these keys.
        EXPECT_EQ(n, config.key_bindings.size());
        for (const KeyBinding& b : config.key_bindings) {
            const auto combo = halvane::keys::parse_combo(b.combo, 0);
            ASSERT_TRUE(combo) << b.combo;
            // Every written key symbol must have a place on the layout; on the US layout only,
            // symbols above 0xff, such as the XF86 keys, pass without one.
            EXPECT_TRUE(!c.layout.map.places_of(combo->keysym).empty() || (&c.layout == &us && combo->keysym > 0xff))
                << b.combo;
        }
    }
    // bar sits on the backslash key: the rewrite note and next-window's own note are joined into
    // one, separated by a semicolon.
    ImportedConfig config;
    ConversionReport report;
    keys::convert_keys("Mod1 Shift bar :NextWindow\n", config, report, us);
    EXPECT_EQ(report.notes, std::vector<std::string>{fmt::format(
                                "Alt+Shift+backslash → next-window: bar sits on the backslash key of {}: bound as "
                                "that key, as Fluxbox binds it; cycles tabbed groups, not each tab (next-tab/prev-tab "
                                "walk a group)",
                                US)});
}

// Ukrainian, Russian and US, as XKB gives them: the Latin letters of the third
// group bind as written, as the window manager binds them on that layout.
TEST(ImportKeys, LettersOfAThirdGroupBindAsWritten) {
    using halvane::import::keyboard::Layout;
    // The X core modifier masks for Shift and Lock.
    constexpr uint16_t SHIFT = 0x01, LOCK = 0x02;
    halvane::keys::XkbKeyboard kb;
    kb.first_keycode = 8;
    // Type 0 has one level; type 1 has two, and either Shift or Lock reaches the second.
    kb.types = {{0, 1, {}}, {SHIFT | LOCK, 2, {{SHIFT, 1}, {LOCK, 1}}}};
    // keys is indexed from first_keycode, so index 54 - 8 holds key code 54.
    kb.keys.resize(54 - 8 + 1);
    // Cyrillic es and ES in two groups, then c and C in a third.
    kb.keys[54 - 8] = {3, 2, 0, {1, 1, 1, 0},
                       {XK_Cyrillic_es, XK_Cyrillic_ES, XK_Cyrillic_es, XK_Cyrillic_ES, 'c', 'C'}};
    const Layout ua_ru_us{"the keyboard of display :9", true, halvane::keys::Keymap::from_xkb(kb)};
    // c, C and the Cyrillic letter each bind as written, with no skip and no rewrite to another
    // key.
    for (const auto& [line, want] : std::vector<std::pair<std::string, std::string>>{
             {"Mod4 Shift c :Close", "Super+Shift+c = close"},
             {"Mod4 Shift C :Close", "Super+Shift+C = close"},
             {"Mod4 Cyrillic_es :Close", "Super+Cyrillic_es = close"}}) {
        ImportedConfig config;
        ConversionReport report;
        keys::convert_keys(line, config, report, ua_ru_us);
        ASSERT_EQ(config.key_bindings.size(), 1u) << line;
        EXPECT_EQ(config.key_bindings[0].combo + " = " + config.key_bindings[0].action, want);
        EXPECT_TRUE(report.skipped.empty()) << line;
    }
}

// The keypad of a US keyboard as XKB gives it: KP_1 only with Num Lock, on
// KP_End's key. Both bind as written, on the key Fluxbox binds for either.
TEST(ImportKeys, KeypadDigitsBindAsWritten) {
    using halvane::import::keyboard::Layout;
    constexpr uint16_t SHIFT = 0x01, NUM_LOCK = 0x10;
    halvane::keys::XkbKeyboard kb;
    kb.first_keycode = 8;
    // The second level is reached with Num Lock alone; Shift is in the type's mask but maps to no
    // level.
    kb.types = {{0, 1, {}}, {SHIFT | NUM_LOCK, 2, {{NUM_LOCK, 1}}}};
    kb.keys.resize(87 - 8 + 1);
    // Key code 87 gives KP_End, and KP_1 with Num Lock.
    kb.keys[87 - 8] = {1, 2, 0, {1, 0, 0, 0}, {XK_KP_End, XK_KP_1}};
    const Layout us{"the keyboard of display :9", true, halvane::keys::Keymap::from_xkb(kb)};
    // Both symbols are on the same key, one at each level, so each binds as written with no skip
    // and no note.
    for (const auto& [line, want] : std::vector<std::pair<std::string, std::string>>{
             {"Mod4 KP_1 :Close", "Super+KP_1 = close"}, {"Mod4 KP_End :Kill", "Super+KP_End = kill"}}) {
        ImportedConfig config;
        ConversionReport report;
        keys::convert_keys(line, config, report, us);
        ASSERT_EQ(config.key_bindings.size(), 1u) << line;
        EXPECT_EQ(config.key_bindings[0].combo + " = " + config.key_bindings[0].action, want);
        EXPECT_TRUE(report.skipped.empty()) << line;
        EXPECT_TRUE(report.notes.empty()) << line;
    }
}
