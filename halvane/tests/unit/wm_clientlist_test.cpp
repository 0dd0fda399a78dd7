/*
 * Tests two rules of the window model. One decides whether a window is listed in the client list,
 * from its desktop, the desktop each set shows, which sets are present and which desktops are
 * hidden. The other turns a window's state flags into the published state list in a fixed order.
 */
#include "wm/model/clientlist.h"

#include <gtest/gtest.h>

using namespace halvane::wm;

TEST(ClientList, HiddenDesktopsAreListedOnlyWhileShown) {
    // Primary set shows desktop 0 of 0..3; block 1 owns desktops 4..5 and
    // shows 4 while present. Hidden: 2 and 5.
    const DesktopRange blocks[] = {{4, 2}};
    // Entry 0 is the desktop the primary set shows and entry 1 the desktop block 1's set shows.
    // Each entry lines up with the same index in the presence vectors.
    const uint64_t shown[] = {0, 4};
    const uint64_t hidden[] = {2, 5};
    const std::vector<bool> present{true, true};
    const std::vector<bool> absent{true, false};
    // The fields are the blocks, the shown desktops, each set's presence and the hidden desktops,
    // in that order. f_absent differs from f only in block 1's set being absent.
    ListingFacts f{blocks, shown, present, hidden};
    ListingFacts f_absent{blocks, shown, absent, hidden};
    struct Case {
        const char* name;
        std::optional<uint32_t> desktop;
        const ListingFacts& facts;
        bool want;
    };
    const Case cases[] = {
        {"unknown group", std::nullopt, f, true},
        {"sticky", 0xFFFFFFFF, f, true},
        {"shown desktop", 0, f, true},
        {"not shown, not hidden", 1, f, true},
        {"hidden, not shown", 2, f, false},
        {"hidden desktop of a present set, not shown", 5, f, false},
        // With the block's set absent its desktops belong to the primary set,
        // which shows 0: desktop 4 is not hidden and is listed, 5 is not.
        {"absent set, not hidden", 4, f_absent, true},
        {"absent set, hidden", 5, f_absent, false},
    };
    // A desktop is dropped only when it is hidden and the set that owns it is not showing it. A
    // missing desktop (nullopt) and the sticky value are listed in these cases.
    for (const auto& c : cases) EXPECT_EQ(listed_in_client_list(c.desktop, c.facts), c.want) << c.name;

    const uint64_t shows_hidden[] = {2, 4};
    // Here set 0 shows the hidden desktop 2.
    ListingFacts switched{blocks, shows_hidden, present, hidden};
    // Because set 0 shows desktop 2, it is listed again even though it is hidden.
    EXPECT_TRUE(listed_in_client_list(2, switched));
    // Desktop 5 lies in block 1's range 4..5 (first 4, size 2), so it belongs to set 1 while that
    // set is present. Once the set is absent, it falls back to the primary set 0.
    EXPECT_EQ(set_of_desktop(5, f), 1u);
    EXPECT_EQ(set_of_desktop(5, f_absent), 0u);
}

TEST(ClientList, NetWmStateOrder) {
    StateFlags none;
    EXPECT_TRUE(net_wm_state_list(none).empty());
    StateFlags max_attention;
    max_attention.maximized_vert = max_attention.maximized_horz = true;
    max_attention.demands_attention = true;
    // The expected order is vertical, horizontal, then demands-attention, whatever order the flags
    // were set in.
    EXPECT_EQ(net_wm_state_list(max_attention),
              (std::vector<NetState>{NetState::MaximizedVert, NetState::MaximizedHorz, NetState::DemandsAttention}));
    // One axis maximized publishes that axis alone.
    StateFlags vert, horz;
    vert.maximized_vert = horz.maximized_horz = true;
    EXPECT_EQ(net_wm_state_list(vert), std::vector<NetState>{NetState::MaximizedVert});
    EXPECT_EQ(net_wm_state_list(horz), std::vector<NetState>{NetState::MaximizedHorz});
    // Aggregate initialisation with eleven trues sets every flag. The expected vector lists the
    // full publishing order, one entry per flag.
    StateFlags all{true, true, true, true, true, true, true, true, true, true, true};
    EXPECT_EQ(net_wm_state_list(all),
              (std::vector<NetState>{NetState::Above, NetState::Below, NetState::SkipTaskbar, NetState::SkipPager,
                                     NetState::Sticky, NetState::Hidden, NetState::Shaded, NetState::MaximizedVert,
                                     NetState::MaximizedHorz, NetState::Fullscreen, NetState::DemandsAttention}));
}
