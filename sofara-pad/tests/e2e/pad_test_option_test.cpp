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
    EXPECT_TRUE(wait_until([&] { return raw_keys(xi.out()) == want; }, 5s)) << xi.out();
}

TEST_F(PadTest, TestWithAnUnknownComboInjectsNothing) {
    Child& xi = listen();
    auto r = x->run({SOFARA_PAD_BIN, "--test", "nonsense+key"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "sofara-pad: cannot parse key combo \"nonsense+key\" for south\n"
              "sofara-pad: nothing injected: \"nonsense+key\" is not a key combo or mouse binding\n");
    auto none = x->run({SOFARA_PAD_BIN, "--test"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "sofara-pad: --test needs a key combo\n");
    // A later real key shows the listener was listening all along.
    x->output({"xdotool", "key", "Escape"});
    ASSERT_TRUE(wait_until([&] { return !raw_keys(xi.out()).empty(); }, 5s));
    for (const auto& k : raw_keys(xi.out())) EXPECT_EQ(k.code, keycode("Escape")) << k.kind << " " << k.code;
}

TEST_F(PadTest, TestMouseButtonClicks) {
    auto r = x->run({SOFARA_PAD_BIN, "--test", "Mouse+2"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "sofara-pad: injected Mouse+2\n");
}

}  // namespace
}  // namespace halvane::e2e
