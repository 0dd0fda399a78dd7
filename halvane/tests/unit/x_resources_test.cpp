// Picking the halvane.* lines out of the resource-manager text.
#include <gtest/gtest.h>

#include "x/resources.h"

using namespace halvane;
using L = x::ResourceLine;

// Only lines whose name starts exactly "halvane." are kept: case-sensitive, with no wildcard or
// class matching. Spaces around the name are trimmed, the split is at the first colon, and the
// value is trimmed. Duplicates stay in order, a line without a colon is skipped, and an empty
// value is kept.
TEST(HalvaneResourceLines, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<L> want;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"three names, in order, trimmed",
         "Xft.dpi:\t96\nhalvane.borderColor:  #ff0000 \nhalvane.borderWidth:\t+7\nhalvane.borderColorFocused:blue\n",
         {{"halvane.borderColor", "#ff0000"}, {"halvane.borderWidth", "+7"}, {"halvane.borderColorFocused", "blue"}}},
        {"later lines kept after earlier ones", "halvane.borderWidth: 3\nhalvane.borderWidth: 70000",
         {{"halvane.borderWidth", "3"}, {"halvane.borderWidth", "70000"}}},
        {"carriage return before line feed dropped", "halvane.borderWidth: 4\r\n", {{"halvane.borderWidth", "4"}}},
        {"no wildcard, class or case matching",
         "*borderWidth: 1\nHalvane.borderWidth: 2\nhalvane.borderwidth: 3\n halvane.borderWidth : 4", {{"halvane.borderWidth", "4"}}},
        {"split at the first colon", "halvane.borderColor: rgb:ff/00/00", {{"halvane.borderColor", "rgb:ff/00/00"}}},
        {"line without colon skipped", "halvane.borderWidth 5\nhalvane.borderWidth:", {{"halvane.borderWidth", ""}}},
        {"invalid UTF-8 replaced", "halvane.borderColor: \xff red", {{"halvane.borderColor", "\xEF\xBF\xBD red"}}},
    };
    // SCOPED_TRACE names the row on any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(x::halvane_resource_lines(c.text), c.want);
    }
}
