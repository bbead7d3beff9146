/*
 * Checks the bookkeeping of text ranges that still wait for styling: adding, removing, shifting
 * them with an edit, and picking the next one. Ranges are a start and a length with the end
 * excluded, kept sorted and apart, so the tests compare whole lists.
 */
#include "Norvelia/View/StylingBacklog.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

using namespace Kestrine;
using namespace Norvelia;
using testing::ElementsAre;

namespace {

StylingBacklog backlogOf(std::initializer_list<TextRange> ranges)
{
    StylingBacklog backlog;
    for (TextRange range : ranges)
        backlog.add(range);
    return backlog;
}

TEST(StylingBacklog, AddedRangesStaySortedAndJoinWhereTheyMeet)
{
    // [0, 10) and [10, 15) only touch, yet become {0, 15}; [50, 60) and [55, 75) overlap and
    // become {50, 25}. The empty range leaves no entry, and the size is 15 + 25 = 40.
    const StylingBacklog backlog = backlogOf({{50, 10}, {0, 10}, {10, 5}, {55, 20}, {30, 0}});
    EXPECT_THAT(backlog.ranges(), ElementsAre(TextRange{0, 15}, TextRange{50, 25}));
    EXPECT_EQ(backlog.size(), 40);
}

TEST(StylingBacklog, RemovingCutsRangesApart)
{
    StylingBacklog backlog = backlogOf({{0, 100}});
    backlog.remove({20, 10});
    // This reaches past the end of what waits: [30, 100) is cut to [30, 90), and the excess is
    // ignored.
    backlog.remove({90, 30});
    EXPECT_THAT(backlog.ranges(), ElementsAre(TextRange{0, 20}, TextRange{30, 60}));
    backlog.remove({0, 100});
    EXPECT_TRUE(backlog.isEmpty());
}

struct EditCase {
    const char* name;
    qsizetype position;
    qsizetype removed;
    qsizetype added;
    std::vector<TextRange> expected;
};

class StylingBacklogEdit : public testing::TestWithParam<EditCase> { };

// What waits is [10, 20) and [40, 50).
TEST_P(StylingBacklogEdit, WaitingRangesMoveWithTheEdit)
{
    StylingBacklog backlog = backlogOf({{10, 10}, {40, 10}});
    backlog.noteEdit(GetParam().position, GetParam().removed, GetParam().added);
    EXPECT_EQ(std::vector<TextRange>(backlog.ranges().cbegin(), backlog.ranges().cend()), GetParam().expected)
        << GetParam().name;
}

// Text typed inside a waiting range waits too, but text typed right at its end does not. For the
// replacement, [5, 25) goes and 2 units come: these wait as {5, 2}, and the second range moves to
// 40 - 20 + 2 = 22. Test names cannot hold spaces or apostrophes, so the index names the case and
// the description appears on failure.
INSTANTIATE_TEST_SUITE_P(
    Edits, StylingBacklogEdit,
    testing::Values(
        EditCase{"typed before both", 0, 0, 3, {{13, 10}, {43, 10}}},
        EditCase{"typed between them", 30, 0, 2, {{10, 10}, {42, 10}}},
        EditCase{"typed inside the first", 15, 0, 4, {{10, 14}, {44, 10}}},
        EditCase{"typed where the first ends", 20, 0, 1, {{10, 10}, {41, 10}}},
        EditCase{"deleted across the first's end", 18, 5, 0, {{10, 8}, {35, 10}}},
        EditCase{"replaced the whole first", 5, 20, 2, {{5, 2}, {22, 10}}},
        EditCase{"deleted the gap between them", 20, 20, 0, {{10, 20}}},
        EditCase{"deleted exactly the second", 40, 10, 0, {{10, 10}}}),
    [](const testing::TestParamInfo<EditCase>& info) { return "case" + std::to_string(info.index); });

TEST(StylingBacklog, NextWaitingPartStartsAtThePositionAndWrapsToTheFirst)
{
    const StylingBacklog backlog = backlogOf({{10, 10}, {40, 10}});
    EXPECT_EQ(backlog.nextFrom(0), (TextRange{10, 10}));
    // From inside a range only its rest is returned; 20 is the excluded end of the first, so the
    // second is next.
    EXPECT_EQ(backlog.nextFrom(15), (TextRange{15, 5}));
    EXPECT_EQ(backlog.nextFrom(20), (TextRange{40, 10}));
    EXPECT_EQ(backlog.nextFrom(60), (TextRange{10, 10}));
    EXPECT_EQ(StylingBacklog().nextFrom(0), std::nullopt);
}

}
