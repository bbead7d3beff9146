/*
 * Checks how an edit made around a piece of live partial text is tracked. Each table row goes
 * through trackEdit, which answers where the live range then stands, or nothing once the edit cuts
 * into it, and the same edit as it reads in a text that never held the live part.
 */
#include "KestrinePrinters.h"
#include "Norvelia/View/LiveDictationEdit.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace Norvelia::LiveDictationEdit;

namespace {

// The text "甲乙丙丁戊" with the partial text "丙丁" live at 2.
const TextRange live {2, 2};
const QString liveText = u"丙丁"_s;

struct TrackCase {
    const char* name;
    Replacement edit;
    std::optional<TextRange> live;
    Replacement recorded;
};

class LiveDictationTracking : public testing::TestWithParam<TrackCase> {};

// An edit past the live text is recorded two characters earlier: typed at 4, recorded at 2.
TEST_P(LiveDictationTracking, MovesOrEndsTheLiveTextAndRecordsWithoutIt)
{
    const TrackCase& row = GetParam();
    const TrackedEdit tracked = trackEdit(live, liveText, row.edit);
    EXPECT_EQ(tracked.live, row.live);
    EXPECT_EQ(tracked.recorded.position, row.recorded.position);
    EXPECT_EQ(tracked.recorded.removed, row.recorded.removed);
    EXPECT_EQ(tracked.recorded.inserted, row.recorded.inserted);
}

// When an edit ends the live text, what survives of it is recorded as inserted. OverItsStart
// replaces "乙丙" by "x", so "丁" is left over: the record removes only "乙" and inserts "x丁".
INSTANTIATE_TEST_SUITE_P(LiveDictationEdit, LiveDictationTracking,
    testing::Values(TrackCase{"TypedBefore", {1, {}, u"x"_s}, TextRange{3, 2}, {1, {}, u"x"_s}},
        TrackCase{"TypedAtItsStart", {2, {}, u"x"_s}, TextRange{3, 2}, {2, {}, u"x"_s}},
        TrackCase{"DeletedBefore", {0, u"甲乙"_s, {}}, TextRange{0, 2}, {0, u"甲乙"_s, {}}},
        TrackCase{"TypedAtItsEnd", {4, {}, u"x"_s}, TextRange{2, 2}, {2, {}, u"x"_s}},
        TrackCase{"ReplacedAfter", {4, u"戊"_s, u"xy"_s}, TextRange{2, 2}, {2, u"戊"_s, u"xy"_s}},
        TrackCase{"TypedInside", {3, {}, u"x"_s}, std::nullopt, {2, {}, u"丙x丁"_s}},
        TrackCase{"OverItsStart", {1, u"乙丙"_s, u"x"_s}, std::nullopt, {1, u"乙"_s, u"x丁"_s}},
        TrackCase{"OverItsEnd", {3, u"丁戊"_s, u"x"_s}, std::nullopt, {2, u"戊"_s, u"丙x"_s}},
        TrackCase{"OverAllOfIt", {1, u"乙丙丁戊"_s, u"x"_s}, std::nullopt, {1, u"乙戊"_s, u"x"_s}},
        TrackCase{"ExactlyIt", {2, u"丙丁"_s, u"x"_s}, std::nullopt, {2, {}, u"x"_s}}),
    [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

}
