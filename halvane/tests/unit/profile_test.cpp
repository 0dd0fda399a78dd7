#include <gtest/gtest.h>

#include "profile.h"

using namespace halvane;

// One test: the cell is process-wide and can be set only once.
TEST(Profile, CellIsGeneralUntilSetAndKeepsTheFirstRecord) {
    EXPECT_EQ(&cli::profile(), &GENERAL_PROFILE);
    EXPECT_TRUE(cli::set_profile(TELEVISION_PROFILE));
    EXPECT_FALSE(cli::set_profile(GENERAL_PROFILE));
    EXPECT_EQ(cli::profile().name, "sofara");
    EXPECT_EQ(cli::profile().log_env, "SOFARA_LOG");
}
