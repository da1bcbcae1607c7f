// Clipboard text of cell blocks, as spreadsheets and the grid exchange it.
#include <gtest/gtest.h>

#include "LumoBusiness63/grid/ClipText.h"

using namespace LumoBusiness63;

TEST(ClipText, JoinsCellsByTabAndRowsByCrLfWithoutTrailingLineEnd) {
    EXPECT_EQ(JoinClipText({{"a", "b"}, {"", "3"}}), "a\tb\r\n\t3");
    EXPECT_EQ(JoinClipText({}), "");
}

TEST(ClipText, SplitsEveryLineEndFormAndIgnoresOneFinalLineEnd) {
    const struct {
        const char* text;
        CellBlock block;
    } cases[] = {
        {"1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}},  // spreadsheet copy
        {"1\t2\n3", {{"1", "2"}, {"3"}}},
        {"1\r2\r", {{"1"}, {"2"}}},
        {"\t\r\n", {{"", ""}}},                // one row of two empty cells
        {"1\r\n\r\n2", {{"1"}, {""}, {"2"}}},  // an empty row inside stays
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitClipText(c.text), c.block) << c.text;
}
