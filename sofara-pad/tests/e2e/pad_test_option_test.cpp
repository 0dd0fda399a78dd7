// sofara-pad --test against a real X server: what it injects through XTEST, as an
// XI2 raw-event listener sees it.
#include "sofara-pad/tests/e2e_support.h"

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
