// The running bridge against a real X server, with a pad made of a temporary
// sysfs tree and a FIFO: the right stick moves the pointer, a held d-pad
// direction repeats until the pad is unplugged, a layout set meanwhile moves
// the keys the buttons press, and the bridge ends with its X server.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "sofara-pad/tests/e2e_support.h"
#include "support/wm_fixture.h"

namespace halvane::e2e {
namespace {

// A game pad whose device node is a FIFO the test writes input records into.
class FifoPadTest : public PadTest {
protected:
    void SetUp() override {
        PadTest::SetUp();
        if (!x) return;
        auto device = x->root() / "sys/event3/device";
        write_file(device / "name", "Test Pad\n");
        write_file(device / "capabilities/ev", "1b\n");
        write_file(device / "capabilities/key", "7fdb000000000000 0 0 0 0\n");
        fs::create_directories(x->root() / "dev");
        node = (x->root() / "dev/event3").string();
        ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
        // Read-write: it opens before the bridge does, and the bridge sees the end
        // of the file when it is closed.
        fifo = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fifo, 0);
    }
    void TearDown() override {
        unplug();
        PadTest::TearDown();
    }
    Child& start_bridge() {
        Child& pad = x->start({PAD_FIXTURE_BIN, (x->root() / "sys").string(), (x->root() / "dev").string(),
                               "--verbose"});
        EXPECT_TRUE(wait_until([&] {
            return pad.err().find("sofara-pad: using " + node + " (Test Pad)\n") != std::string::npos;
        })) << pad.err();
        return pad;
    }
    void send(uint16_t type, uint16_t code, int32_t value) {
        unsigned char rec[24] = {};
        std::memcpy(rec + 16, &type, 2);
        std::memcpy(rec + 18, &code, 2);
        std::memcpy(rec + 20, &value, 4);
        ASSERT_EQ(::write(fifo, rec, sizeof rec), 24);
    }
    void unplug() {
        if (fifo >= 0) ::close(fifo);
        fifo = -1;
    }
    std::string node;
    int fifo = -1;
};

TEST_F(FifoPadTest, RightStickMovesThePointer) {
    x->output({"xdotool", "mousemove", "100", "300"});
    Child& pad = start_bridge();
    send(3, 3, -300);   // ABS_RX learns a signed range, at rest
    send(3, 3, 32767);  // full right
    ASSERT_TRUE(wait_until([&] { return pointer().first > 400; })) << pad.err();
    send(3, 3, 0);
    // At rest, the pointer keeps still once it has stopped.
    EXPECT_TRUE(settles([&] { return pointer(); }, 300ms)) << "the pointer went on moving with the stick at rest";
    EXPECT_EQ(pointer().second, 300);
}

TEST_F(FifoPadTest, HeldDpadRepeatsUntilThePadIsUnplugged) {
    Child& xi = listen();
    Child& pad = start_bridge();
    int right = keycode("Right");
    auto presses = [&] {
        int n = 0;
        for (const auto& k : raw_keys(xi.out())) n += k.kind == "RawKeyPress" && k.code == right;
        return n;
    };
    send(1, 0x223, 1);  // BTN_DPAD_RIGHT pressed and held
    EXPECT_TRUE(wait_until([&] { return presses() >= 4; })) << pad.err();
    unplug();
    EXPECT_TRUE(wait_until(
        [&] { return pad.err().find("sofara-pad: " + node + " closed\n") != std::string::npos; }))
        << pad.err();
    // What was sent before the end may still be on its way to the listener.
    EXPECT_TRUE(settles(presses, 600ms)) << "repeats went on after the pad was unplugged";
    EXPECT_TRUE(pad.running());
}

// A layout set while the bridge runs (as a session's start-up script sets
// it): the buttons are bound on the new keys. Dvorak has r where US has o.
TEST_F(FifoPadTest, ALayoutSetWhileRunningBindsTheButtonsOnItsKeys) {
    Child& xi = listen();
    Child& pad = start_bridge();
    const int us_r = keycode("r");
    auto layout = x->run({"setxkbmap", "-layout", "us", "-variant", "dvorak"});
    ASSERT_EQ(layout.status, 0) << layout.err;
    const int dvorak_r = keycode("r");
    ASSERT_NE(dvorak_r, us_r) << "not a Dvorak layout";
    // Bound again: the verbose binding lines come a second time.
    ASSERT_TRUE(wait_until([&] { return count_of(pad.err(), "sofara-pad: start   -> Super+r\n") == 2; }))
        << pad.err();
    send(1, 0x13b, 1);  // BTN_START
    send(1, 0x13b, 0);
    const std::vector<RawKey> want = {{"RawKeyPress", keycode("Super_L")}, {"RawKeyPress", dvorak_r},
                                      {"RawKeyRelease", dvorak_r}, {"RawKeyRelease", keycode("Super_L")}};
    EXPECT_TRUE(wait_until([&] { return raw_keys(xi.out()) == want; })) << xi.out() << pad.err();
}

// On a television with the starter files every application is a tab of one
// window: the select button switches to the next of them and back.
TEST_F(FifoPadTest, SelectSwitchesApplicationsUnderTheTelevisionStarterFiles) {
    ASSERT_TRUE(x->wait_for_start(x->start_wm({}, true)));
    auto c = x->connect();
    ASSERT_TRUE(c);
    auto active = [&] {
        auto v = property_u32(c.get(), root_of(c.get()), "_NET_ACTIVE_WINDOW");
        return v.empty() ? 0u : v[0];
    };
    x->start_xterm("tv-one");
    auto one = x->wait_for_window("tv-one");
    ASSERT_TRUE(one);
    ASSERT_TRUE(wait_until([&] { return active() == *one; })) << x->log_text("sofara");
    x->start_xterm("tv-two");
    auto two = x->wait_for_window("tv-two");
    ASSERT_TRUE(two);
    ASSERT_TRUE(wait_until([&] { return active() == *two && parent_of(c.get(), *one) == parent_of(c.get(), *two); }))
        << "one window with both as tabs\n" << x->log_text("sofara");

    Child& pad = start_bridge();
    for (uint32_t next : {*one, *two}) {
        send(1, 0x13a, 1);  // BTN_SELECT
        send(1, 0x13a, 0);
        EXPECT_TRUE(wait_until([&] { return active() == next && viewable(c.get(), next); }))
            << pad.err() << x->log_text("sofara");
    }
}

// The X server ends (the session is over) while the bridge holds a pad and
// idles: the bridge ends too, instead of holding the pad for good.
TEST_F(FifoPadTest, BridgeEndsWithItsXServer) {
    Child& pad = start_bridge();
    x->server().process().stop();
    const auto status = pad.wait();
    ASSERT_TRUE(status) << "the bridge outlived its X server\n" << pad.err();
    EXPECT_EQ(*status, 1);
    EXPECT_NE(pad.err().find("sofara-pad: X connection lost, ending: X connection broken"), std::string::npos)
        << pad.err();
}

}  // namespace
}  // namespace halvane::e2e
