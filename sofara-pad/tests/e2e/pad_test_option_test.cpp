// sofara-pad --test against a real X server: what it injects through XTEST, as an
// XI2 raw-event listener sees it, and what the window manager makes of it on a
// layout whose Latin letters are in its second group.
#include <set>

#include "keys/x_keyboard.h"
#include "sofara-pad/tests/e2e_support.h"
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

TEST_F(PadTest, TestInjectsSuperR) {
    Child& xi = listen();
    auto r = x->run({SOFARA_PAD_BIN, "--verbose", "--test", "Super+r"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The loaded configuration's bindings first, then the test's own.
    EXPECT_NE(r.err.find("sofara-pad: start   -> Super+r\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("sofara-pad: south   -> Super+r\nsofara-pad: injected Super+r\n")) << r.err;
    int super = keycode("Super_L"), key_r = keycode("r");
    std::vector<RawKey> want = {{"RawKeyPress", super}, {"RawKeyPress", key_r}, {"RawKeyRelease", key_r},
                                {"RawKeyRelease", super}};
    EXPECT_TRUE(wait_until([&] { return raw_keys(xi.out()) == want; })) << xi.out();
}

// Russian first, US second: Super+r is injected on the key that carries r in
// the second group, and sofara's root menu opens; the user's group stays.
TEST_F(PadTest, TestInjectsSuperRWithALatinSecondGroupAndTheMenuOpens) {
    auto layout = x->run({"setxkbmap", "-layout", "ru,us"});
    ASSERT_EQ(layout.status, 0) << layout.err;
    x->set_env("HALVANE_LOG", "debug");
    ASSERT_TRUE(x->wait_for_start(x->start_wm({}, true)));
    ASSERT_TRUE(x->wait_for_log("sofara", "setup complete")) << x->log_text("sofara");
    auto c = x->connect();
    ASSERT_TRUE(c);
    std::set<xcb_window_t> before;
    for (const Popup& p : shown_popups(c.get())) before.insert(p.window);

    auto r = x->run({SOFARA_PAD_BIN, "--test", "Super+r"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("no key for keysym"), std::string::npos) << r.err;
    EXPECT_TRUE(wait_until([&] {
        for (const Popup& p : shown_popups(c.get()))
            if (!before.contains(p.window)) return true;
        return false;
    })) << x->log_text("sofara");
    EXPECT_NE(x->log_text("sofara").find("action: RootMenu"), std::string::npos) << x->log_text("sofara");
    // The first group again once the key went out.
    ASSERT_TRUE(keys::use_xkb(c.get()));
    auto state = keys::read_group_state(c.get());
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ(state->group, 0);
}

TEST_F(PadTest, TestWithAnUnknownComboInjectsNothing) {
    Child& xi = listen();
    // A usage error, with an X server and without one alike.
    for (const std::string display : {"with", "without"}) {
        SCOPED_TRACE(display + " DISPLAY");
        const std::vector<std::string> pad = display == "with" ? std::vector<std::string>{SOFARA_PAD_BIN}
                                                               : std::vector<std::string>{"env", "-u", "DISPLAY",
                                                                                          SOFARA_PAD_BIN};
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.begin(), pad.begin(), pad.end());
            return x->run(args);
        };
        auto r = with({"--test", "NoSuchKey"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "sofara-pad: --test: cannot read the key combo \"NoSuchKey\" (for example Super+r, Mouse1)\n");
        auto none = with({"--test"});
        EXPECT_EQ(none.status, 2);
        EXPECT_EQ(none.err, "sofara-pad: --test needs a key combo\n");
    }
    // A later real key shows the listener was listening all along.
    x->output({"xdotool", "key", "Escape"});
    ASSERT_TRUE(wait_until([&] { return !raw_keys(xi.out()).empty(); }));
    for (const auto& k : raw_keys(xi.out())) EXPECT_EQ(k.code, keycode("Escape")) << k.kind << " " << k.code;
}

// Started outside an X session, the bridge says what is missing and what to do.
TEST_F(PadTest, WithoutDisplayItNamesDisplay) {
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--test", "Super+r"}}) {
        std::vector<std::string> argv{"env", "-u", "DISPLAY", SOFARA_PAD_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = x->run(argv);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "sofara-pad: cannot connect to X: DISPLAY is not set: start this from an X session (a "
                         "display manager, startx or xinit), or set DISPLAY to a running X server's display, for "
                         "example DISPLAY=:0\n");
    }
}

TEST_F(PadTest, TestMouseButtonClicks) {
    auto r = x->run({SOFARA_PAD_BIN, "--test", "Mouse+2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "sofara-pad: injected Mouse+2\n");
}

}  // namespace
}  // namespace halvane::e2e
