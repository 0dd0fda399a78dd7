// ICCCM readers, writers and the hints icon against the fake connection's
// property table: good values, and values a hostile client might set.
#include <gtest/gtest.h>

#include "icccm.h"
#include "x/fake_conn.h"

using namespace halvane;
using x::FakeConn;
namespace A = x::atom;

namespace {

// add_window returns 0x400000, the window id seen in every request string below.
struct Fixture {
    FakeConn conn;
    x::Atoms atoms;
    x::Window w;
    Fixture() {
        atoms = *x::Atoms::create(conn)->reply();
        w = conn.add_window();
        conn.clear_log();
    }
};

// One case's property as a client would set it, including malformed shapes.
struct Hints {
    const char* name;
    x::Atom type;
    uint8_t format;
    // For format 8 and 16 only the count of values matters: set() writes that many bytes, each
    // with value 1.
    std::vector<uint32_t> values;  // format 32 items (format 8/16: that many zero bytes)
};

// Format 32 goes through set_property32. Any other format writes raw bytes of value 1, so such
// cases test only type and format checks, never decoded values.
void set(Fixture& f, x::Atom prop, const Hints& h) {
    if (h.format == 32) f.conn.set_property32(f.w, prop, h.type, h.values);
    else f.conn.set_property(f.w, prop, h.type, h.format, std::vector<uint8_t>(h.values.size(), 1));
}

}  // namespace

// accepts_input and is_urgent read the hints strictly, needing eight values and a valid state when
// the state flag is set. dock_app_hints also takes withdrawn hints from just three values.
TEST(IcccmHints, ReadersAgreeOnEveryShapeOfWmHints) {
    struct Case {
        Hints hints;
        bool input, urgent;
        icccm::DockHints dock;
    };
    const Case cases[] = {
        {{"absent", 0, 0, {}}, true, false, {}},
        {{"withdrawn, three values", A::WM_HINTS, 32, {2, 0, 0}}, true, false, {false, 0, true}},
        {{"icon window hint but four values", A::WM_HINTS, 32, {8, 0, 0, 0}}, true, false, {}},
        {{"icon window", A::WM_HINTS, 32, {2 | 8, 0, 0, 0, 0x1234}}, true, false, {true, 0x1234, true}},
        {{"icon window zero", A::WM_HINTS, 32, {8, 0, 0, 0, 0, 0, 0, 0}}, true, false, {}},
        {{"seven values input 0", A::WM_HINTS, 32, {1, 0, 1, 0, 0, 0, 0}}, true, false, {}},
        {{"eight values input 0", A::WM_HINTS, 32, {1, 0, 0, 0, 0, 0, 0, 0}}, false, false, {}},
        {{"input 0 and urgent", A::WM_HINTS, 32, {1 | 256, 0, 0, 0, 0, 0, 0, 0, 0}}, false, true, {}},
        {{"urgent, iconic", A::WM_HINTS, 32, {2 | 256, 1, 3, 0, 0, 0, 0, 0}}, true, true, {}},
        {{"state hint with bad state", A::WM_HINTS, 32, {1 | 2 | 256, 0, 7, 0, 0, 0, 0, 0}}, true, false, {}},
        {{"withdrawn fails strict read", A::WM_HINTS, 32, {1 | 2 | 256, 0, 0, 0, 0, 0, 0, 0}}, true, false,
         {false, 0, true}},
        {{"wrong type", A::CARDINAL, 32, {1 | 256, 0, 0, 0, 0, 0, 0, 0}}, true, false, {}},
        {{"format 8", A::WM_HINTS, 8, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0}},
         true, false, {}},
        {{"format 16", A::WM_HINTS, 16, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hints.name);
        Fixture f;
        // A case with type 0 leaves the property absent.
        if (c.hints.type) set(f, A::WM_HINTS, c.hints);
        EXPECT_EQ(icccm::accepts_input(f.conn, f.w), c.input);
        EXPECT_EQ(icccm::is_urgent(f.conn, f.w), c.urgent);
        EXPECT_EQ(icccm::dock_app_hints(f.conn, f.w), c.dock);
    }
}

// The lengths are in 32-bit units: 9 for WM_HINTS, 18 for size hints, 1 for the transient window
// and a first 1024 atoms of protocols.
TEST(IcccmHints, ReadersAskForTheDocumentedTypeAndLength) {
    Fixture f;
    icccm::accepts_input(f.conn, f.w);
    icccm::normal_hints(f.conn, f.w);
    icccm::transient_for(f.conn, f.w);
    icccm::protocols(f.conn, f.atoms, f.w);
    EXPECT_EQ(f.conn.requests(), (std::vector<std::string>{
                                     "GetProperty 0x400000 WM_HINTS WM_HINTS offset=0 length=9",
                                     "GetProperty 0x400000 WM_NORMAL_HINTS WM_SIZE_HINTS offset=0 length=18",
                                     "GetProperty 0x400000 WM_TRANSIENT_FOR WINDOW offset=0 length=1",
                                     "GetProperty 0x400000 WM_PROTOCOLS ATOM offset=0 length=1024",
                                 }));
}

TEST(IcccmHints, ReadersFallBackWhenTheWindowIsGoneOrTheConnectionBreaks) {
    // An X error, a broken connection and an unsent request must each give every reader its
    // default value.
    for (auto failure : {FakeConn::x_error(3, "BadWindow"), FakeConn::broken(), FakeConn::not_sent()}) {
        Fixture f;
        f.conn.set_property32(f.w, A::WM_HINTS, A::WM_HINTS, {1 | 256, 0, 0, 0, 0, 0, 0, 0});
        f.conn.set_property32(f.w, A::WM_TRANSIENT_FOR, A::WINDOW, {0x77});
        // Installed after the properties are set, so only reads fail.
        f.conn.fail("GetProperty", failure);
        EXPECT_TRUE(icccm::accepts_input(f.conn, f.w));
        EXPECT_FALSE(icccm::is_urgent(f.conn, f.w));
        EXPECT_EQ(icccm::dock_app_hints(f.conn, f.w), icccm::DockHints{});
        EXPECT_EQ(icccm::transient_for(f.conn, f.w), std::nullopt);
        EXPECT_EQ(icccm::normal_hints(f.conn, f.w), std::nullopt);
        EXPECT_EQ(icccm::protocols(f.conn, f.atoms, f.w), icccm::Protocols{});
        EXPECT_EQ(icccm::hints_icon(f.conn, f.w), std::nullopt);
    }
}

TEST(IcccmNormalHints, LengthTypeAndFlagsDecideWhatIsPresent) {
    using SH = icccm::SizeHints;
    // Eighteen values with flags 0x3ff, which has the low ten bits set.
    std::vector<uint32_t> full = {0x3ff, 10, 20, 300, 200, 50, 40, 800, 600, 7, 9, 1, 2, 3, 4, 11, 12, 5};
    // Gives the first n of the eighteen values, to test short properties.
    auto first = [&](size_t n) { return std::vector<uint32_t>(full.begin(), full.begin() + n); };
    SH all;
    all.position = SH::Position{10, 20, SH::Origin::User};
    all.size = SH::Size{300, 200, SH::Origin::User};
    all.min = SH::Pair{50, 40};
    all.max = SH::Pair{800, 600};
    all.increment = SH::Pair{7, 9};
    all.aspect = SH::Aspect{1, 2, 3, 4};
    all.base = SH::Pair{11, 12};
    all.gravity = 5;
    // Fifteen values keep every field except base and gravity.
    SH fifteen = all;
    fifteen.base.reset();
    fifteen.gravity.reset();
    SH program;
    program.position = SH::Position{10, 20, SH::Origin::Program};
    program.size = SH::Size{300, 200, SH::Origin::Program};
    std::vector<uint32_t> program_values = full;
    // With only flags 4|8 set, position and size carry Program origin; 0x3ff gives User origin.
    program_values[0] = 4 | 8;
    std::vector<uint32_t> negative = full;
    // Flag 16 alone yields only min. Its stored 0xfffffffb must be read back signed as -5.
    negative[0] = 16;
    negative[5] = uint32_t(-5);
    SH neg;
    neg.min = SH::Pair{-5, 40};

    struct Case {
        Hints hints;
        std::optional<SH> want;
    };
    // Only fifteen or eighteen-plus values decode. Sixteen, seventeen and fourteen each give
    // nothing, and longer lists are cut to eighteen.
    const Case cases[] = {
        {{"absent", 0, 0, {}}, std::nullopt},
        {{"eighteen", A::WM_SIZE_HINTS, 32, full}, all},
        {{"fifteen: no base or gravity", A::WM_SIZE_HINTS, 32, first(15)}, fifteen},
        {{"sixteen", A::WM_SIZE_HINTS, 32, first(16)}, std::nullopt},
        {{"seventeen", A::WM_SIZE_HINTS, 32, first(17)}, std::nullopt},
        {{"fourteen", A::WM_SIZE_HINTS, 32, first(14)}, std::nullopt},
        {{"longer is cut to eighteen", A::WM_SIZE_HINTS, 32, [&] { auto v = full; v.resize(40, 9); return v; }()}, all},
        {{"program position and size", A::WM_SIZE_HINTS, 32, program_values}, program},
        {{"signed values", A::WM_SIZE_HINTS, 32, negative}, neg},
        {{"wrong type", A::CARDINAL, 32, full}, std::nullopt},
        {{"format 8", A::WM_SIZE_HINTS, 8, std::vector<uint32_t>(72, 0)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hints.name);
        Fixture f;
        if (c.hints.type) set(f, A::WM_NORMAL_HINTS, c.hints);
        EXPECT_EQ(icccm::normal_hints(f.conn, f.w), c.want);
    }
}

TEST(IcccmTransientAndProtocols, Readings) {
    Fixture f;
    EXPECT_EQ(icccm::transient_for(f.conn, f.w), std::nullopt);
    f.conn.set_property32(f.w, A::WM_TRANSIENT_FOR, A::WINDOW, {0});
    // Window 0 reads as no transient window.
    EXPECT_EQ(icccm::transient_for(f.conn, f.w), std::nullopt);
    f.conn.set_property32(f.w, A::WM_TRANSIENT_FOR, A::WINDOW, {0x500, 0x600});
    // Of two values only the first is taken.
    EXPECT_EQ(icccm::transient_for(f.conn, f.w), 0x500u);
    f.conn.set_property32(f.w, A::WM_TRANSIENT_FOR, A::CARDINAL, {0x500});
    EXPECT_EQ(icccm::transient_for(f.conn, f.w), std::nullopt);

    auto& a = f.atoms;
    // A duplicate atom is harmless. The Protocols fields are in the order delete, take focus,
    // ping.
    f.conn.set_property32(f.w, a.WM_PROTOCOLS, A::ATOM, {a.WM_DELETE_WINDOW, a.WM_DELETE_WINDOW, a.NET_WM_PING});
    EXPECT_EQ(icccm::protocols(f.conn, a, f.w), (icccm::Protocols{true, false, true}));
    // Protocols of the wrong type read as none, even though take focus is listed.
    f.conn.set_property32(f.w, a.WM_PROTOCOLS, A::CARDINAL, {a.WM_TAKE_FOCUS});
    EXPECT_EQ(icccm::protocols(f.conn, a, f.w), icccm::Protocols{});
}

// A protocol counts wherever it stands in a long list: the rest of the list
// is fetched after the first read, in one more.
TEST(IcccmTransientAndProtocols, LongListsAreReadWhole) {
    struct Case {
        size_t others;  // atoms listed before WM_TAKE_FOCUS
        std::vector<std::string> reads;
    };
    // With n other atoms, the list holds n+1 entries. At 1023 or 1024 entries one read suffices.
    // At 1025 the second read asks for the 1 missing atom, and at 1501 it asks for 477.
    const Case cases[] = {
        {1022, {"GetProperty 0x400000 WM_PROTOCOLS ATOM offset=0 length=1024"}},
        {1023, {"GetProperty 0x400000 WM_PROTOCOLS ATOM offset=0 length=1024"}},
        {1024,
         {"GetProperty 0x400000 WM_PROTOCOLS ATOM offset=0 length=1024",
          "GetProperty 0x400000 WM_PROTOCOLS ATOM offset=1024 length=1"}},
        {1500,
         {"GetProperty 0x400000 WM_PROTOCOLS ATOM offset=0 length=1024",
          "GetProperty 0x400000 WM_PROTOCOLS ATOM offset=1024 length=477"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.others);
        Fixture f;
        std::vector<uint32_t> listed(c.others, 99);
        listed.push_back(f.atoms.WM_TAKE_FOCUS);
        f.conn.set_property32(f.w, f.atoms.WM_PROTOCOLS, A::ATOM, listed);
        EXPECT_EQ(icccm::protocols(f.conn, f.atoms, f.w), (icccm::Protocols{false, true, false}));
        EXPECT_EQ(f.conn.requests(), c.reads);
    }
    // A hostile list is read only so far: what is read is held at once.
    Fixture f;
    // 0x50000 is 327680 atoms. The second read asks for 261120, so at most 1024 + 261120 = 262144
    // atoms are read, and WM_TAKE_FOCUS at the very end is never seen.
    std::vector<uint32_t> huge(0x50000, 99);
    huge.back() = f.atoms.WM_TAKE_FOCUS;
    f.conn.set_property32(f.w, f.atoms.WM_PROTOCOLS, A::ATOM, huge);
    EXPECT_EQ(icccm::protocols(f.conn, f.atoms, f.w), icccm::Protocols{});
    EXPECT_EQ(f.conn.requests().back(), "GetProperty 0x400000 WM_PROTOCOLS ATOM offset=1024 length=261120");
}

TEST(IcccmWriters, RequestsAsSent) {
    Fixture f;
    auto& a = f.atoms;
    // ICONIC_STATE is written as the state 3 followed by a 0 in the second value.
    ASSERT_TRUE(icccm::set_wm_state(f.conn, a, f.w, icccm::ICONIC_STATE));
    ASSERT_TRUE(icccm::close_window(f.conn, a, f.w, true));
    // Passing false closes the window with KillClient instead of a WM_DELETE_WINDOW message.
    ASSERT_TRUE(icccm::close_window(f.conn, a, f.w, false));
    ASSERT_TRUE(icccm::take_focus(f.conn, a, f.w, 0));
    ASSERT_TRUE(icccm::ping(f.conn, a, f.w, 1234));
    // The expected ClientMessage puts the protocol atom first. A ping adds its timestamp and the
    // window, as in [NET_WM_PING, 1234, 0x400000].
    auto msg = [&](uint32_t d0, uint32_t d1, uint32_t d2) {
        return fmt::format("SendEvent 0x400000 propagate=false mask=0x0 ClientMessage window=0x400000 "
                           "type=WM_PROTOCOLS format=32 [{}, {}, {}, 0, 0]",
                           d0, d1, d2);
    };
    EXPECT_EQ(f.conn.requests(), (std::vector<std::string>{
                                     "ChangeProperty Replace 0x400000 WM_STATE WM_STATE 32 [3, 0]",
                                     msg(a.WM_DELETE_WINDOW, 0, 0),
                                     "KillClient 0x400000",
                                     msg(a.WM_TAKE_FOCUS, 0, 0),
                                     msg(a.NET_WM_PING, 1234, f.w),
                                 }));
}

TEST(IcccmWriters, OnlyASendFailureIsAnError) {
    Fixture f;
    // An X error on the send still counts as success; only an unsent request makes the call fail.
    f.conn.fail("SendEvent", FakeConn::x_error(3, "BadWindow"));
    EXPECT_TRUE(icccm::take_focus(f.conn, f.atoms, f.w, 0));
    f.conn.fail("SendEvent", FakeConn::not_sent("pipe"));
    auto r = icccm::ping(f.conn, f.atoms, f.w, 0);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "pipe");
}

namespace {

// Little-endian ZPixmap rows as the fake server's formats lay them out
// (32 bits per pixel at depths 24 and 32, 1 bit per pixel LSB-first at depth 1,
// rows padded to 32 bits).
std::vector<uint8_t> zpixmap32(const std::vector<uint32_t>& px) {
    // Each pixel takes four bytes, low byte first.
    std::vector<uint8_t> out;
    for (uint32_t p : px)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(p >> (8 * i)));
    return out;
}

std::vector<uint8_t> bitmap(uint16_t w, const std::vector<std::vector<int>>& rows) {
    // Rows are padded to 32 bits, so a 2-pixel row takes 4 bytes and a 33-pixel row takes 8.
    size_t row_bytes = (w + 31) / 32 * 4;
    std::vector<uint8_t> out(row_bytes * rows.size());
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x]) out[y * row_bytes + x / 8] |= uint8_t(1u << (x % 8));
    return out;
}

}  // namespace

TEST(IcccmHintsIcon, EverySupportedDepthWithAndWithoutMask) {
    // The icon comes back as width, height, then ARGB pixels. Alpha is set from the depth and
    // mask, never from the top byte stored in the pixel.
    const uint32_t RED = 0x00ff0000, GREEN = 0xab00ff00;  // the top byte is ignored
    struct Case {
        const char* name;
        uint8_t depth;
        bool with_mask;
        std::optional<std::vector<uint32_t>> want;
    };
    // At depth 1, a set bit becomes black and a clear bit white. Without a mask, alpha follows the
    // bit; with the mask {0, 1}, pixel 0 becomes fully transparent and pixel 1 opaque.
    const Case cases[] = {
        {"depth 1 alone", 1, false, std::vector<uint32_t>{2, 1, 0xFF000000, 0x00FFFFFF}},
        {"depth 1 masked", 1, true, std::vector<uint32_t>{2, 1, 0x00000000, 0xFFFFFFFF}},
        {"depth 24 alone", 24, false, std::vector<uint32_t>{2, 1, 0xFFff0000, 0xFF00ff00}},
        {"depth 24 masked", 24, true, std::vector<uint32_t>{2, 1, 0x00ff0000, 0xFF00ff00}},
        {"depth 32 alone", 32, false, std::vector<uint32_t>{2, 1, 0xFFff0000, 0xFF00ff00}},
        {"depth 8 is refused", 8, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The same two-pixel content is shaped for each depth: a bitmap at depth 1 and four bytes
        // per pixel otherwise.
        auto data = c.depth == 1 ? bitmap(2, {{1, 0}}) : zpixmap32({RED, GREEN});
        x::Pixmap icon = f.conn.add_pixmap(2, 1, c.depth, data);
        x::Pixmap mask = f.conn.add_pixmap(2, 1, 1, bitmap(2, {{0, 1}}));
        // Flag 4 enables the icon pixmap at index 3, and flag 32 enables the mask at index 7.
        uint32_t flags = 4 | (c.with_mask ? 32 : 0);
        f.conn.set_property32(f.w, A::WM_HINTS, A::WM_HINTS, {flags, 0, 0, icon, 0, 0, 0, mask, 0});
        EXPECT_EQ(icccm::hints_icon(f.conn, f.w), c.want);
    }
}

TEST(IcccmHintsIcon, UnusableHintsOrPixmapsGiveNoIconOrNoMask) {
    Fixture f;
    x::Pixmap icon = f.conn.add_pixmap(2, 1, 24, zpixmap32({1, 2}));
    x::Pixmap mask24 = f.conn.add_pixmap(2, 1, 24, zpixmap32({0, 0}));
    // This mask is 1x1 while the icon is 2x1, so the sizes differ.
    x::Pixmap mask_small = f.conn.add_pixmap(1, 1, 1, bitmap(1, {{0}}));
    x::Pixmap huge = f.conn.add_pixmap(2048, 1, 24, {});
    // A 2x2 image needs four pixels but gets three.
    x::Pixmap short_data = f.conn.add_pixmap(2, 2, 24, zpixmap32({1, 2, 3}));  // one pixel short
    const std::vector<uint32_t> unmasked = {2, 1, 0xFF000001, 0xFF000002};
    struct Case {
        const char* name;
        std::vector<uint32_t> hints;
        std::optional<std::vector<uint32_t>> want;
    };
    // The icon needs four values and a pixmap flag. A bad mask is dropped while the icon is kept;
    // a missing, oversized or short icon gives nothing.
    const Case cases[] = {
        {"pixmap hint with pixmap 0", {4, 0, 0, 0}, std::nullopt},
        {"no pixmap hint", {0, 0, 0, icon}, std::nullopt},
        {"three values", {4, 0, 0}, std::nullopt},
        {"four values is enough", {4, 0, 0, icon}, unmasked},
        {"mask of depth 24 ignored", {4 | 32, 0, 0, icon, 0, 0, 0, mask24}, unmasked},
        {"mask of another size ignored", {4 | 32, 0, 0, icon, 0, 0, 0, mask_small}, unmasked},
        {"mask without enough values ignored", {4 | 32, 0, 0, icon, 0, 0, 0}, unmasked},
        {"mask that is not a pixmap ignored", {4 | 32, 0, 0, icon, 0, 0, 0, 0xdead}, unmasked},
        {"icon that is not a pixmap", {4, 0, 0, 0xdead}, std::nullopt},
        {"icon wider than 1024", {4, 0, 0, huge}, std::nullopt},
        {"image shorter than its rows", {4, 0, 0, short_data}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture is shared, since each case rewrites the hints before reading them.
        f.conn.set_property32(f.w, A::WM_HINTS, A::WM_HINTS, c.hints);
        EXPECT_EQ(icccm::hints_icon(f.conn, f.w), c.want);
    }
}

TEST(IcccmHintsIcon, PixmapFormatMissingOrOf24BitsGivesNothing) {
    // With 0, no depth-24 format is left. With 24, the format says 24 bits per pixel, and the
    // depth-24 image is then refused.
    for (uint8_t bpp : {uint8_t(0), uint8_t(24)}) {
        Fixture f;
        auto& formats = f.conn.mutable_setup().pixmap_formats;
        // The fixture's depth-24 format is removed first so the pushed format, if any, is the only
        // one.
        std::erase_if(formats, [](const x::PixmapFormat& pf) { return pf.depth == 24; });
        if (bpp) formats.push_back({24, bpp, 32});
        x::Pixmap icon = f.conn.add_pixmap(2, 1, 24, std::vector<uint8_t>(8, 0xff));
        EXPECT_EQ(icccm::pixmap_image(f.conn, icon), std::nullopt);
    }
}

TEST(IcccmHintsIcon, TheIconIsReadBeforeItsMaskAndAFailedIconReadsNoMask) {
    Fixture f;
    x::Pixmap icon = f.conn.add_pixmap(2, 1, 24, zpixmap32({1, 2}));
    x::Pixmap mask = f.conn.add_pixmap(2, 1, 1, bitmap(2, {{1, 1}}));
    // Each run clears the log after setting the hints, so only hints_icon's requests are compared.
    auto run = [&](x::Pixmap icon_id) {
        f.conn.set_property32(f.w, A::WM_HINTS, A::WM_HINTS, {4 | 32, 0, 0, icon_id, 0, 0, 0, mask, 0});
        f.conn.clear_log();
        icccm::hints_icon(f.conn, f.w);
        return f.conn.requests();
    };
    const std::string hints = "GetProperty 0x400000 WM_HINTS WM_HINTS offset=0 length=9";
    // Hints are read first, then the geometry and image of the icon, then those of the mask.
    EXPECT_EQ(run(icon), (std::vector<std::string>{hints, fmt::format("GetGeometry 0x{:x}", icon),
                                                    fmt::format("GetImage 0x{:x} 0,0 2x1", icon),
                                                    fmt::format("GetGeometry 0x{:x}", mask),
                                                    fmt::format("GetImage 0x{:x} 0,0 2x1", mask)}));
    // When the icon's geometry fails, nothing further is requested, so the mask is never touched.
    EXPECT_EQ(run(0xdead), (std::vector<std::string>{hints, "GetGeometry 0xdead"}));
}
