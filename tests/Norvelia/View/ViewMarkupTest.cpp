/*
 * Checks the recognition of line markers, note headings and bold markup in raw text. Lengths and
 * ranges count UTF-16 units and include the white space that belongs to a marker, so text starts
 * right after it.
 */
#include "Norvelia/View/ViewMarkup.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

TEST(ViewMarkup, PatternsAreValid)
{
    // QRegularExpression does not throw on a malformed pattern, it just never matches; checking
    // here reports the reason instead.
    for (const QRegularExpression* pattern : {&ViewMarkup::lineMarkerPattern(), &ViewMarkup::noteHeadingPattern()})
        EXPECT_TRUE(pattern->isValid()) << pattern->errorString().toStdString();
}

TEST(ViewMarkup, LineMarkersTakeTheirWhiteSpace)
{
    struct Row {
        const char* name;
        QString body;
        std::optional<qsizetype> length;
    };
    // White space on both sides counts: two leading spaces and "@" give 3. Without a space after
    // them, two hashes count as a marker of 1. The unpaired surrogate is malformed UTF-16 and must
    // not keep the marker before it from being found.
    const Row rows[] = {
        {"Dialogue", u"# 有人吗"_s, 2},
        {"FullWidthSceneMarker", u"！内 码头"_s, 1},
        {"HeadingHashes", u"## 序"_s, 3},
        {"HashesWithoutSpaceAreOneMarker", u"##序"_s, 1},
        {"NoteWithIdeographicSpaces", u"//\u3000备注"_s, 3},
        {"LeadingSpaces", u"  @沈默"_s, 3},
        {"Unmarked", u"海雾漫过栈桥"_s, std::nullopt},
        {"LoneSurrogateAfterMarker", u"+ \xD800"_s, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ViewMarkup::lineMarkerLength(row.body), row.length);
    }
}

TEST(ViewMarkup, NoteHeadingsHaveOneToThreeHashes)
{
    EXPECT_EQ(ViewMarkup::noteHeading(u"### 三级\n"_s)->level, 3);
    EXPECT_EQ(ViewMarkup::noteHeading(u"### 三级\n"_s)->markerLength, 4);
    // The line break serves as the white space after the hash, so an empty heading has a marker of
    // 2.
    EXPECT_EQ(ViewMarkup::noteHeading(u"#\n"_s)->markerLength, 2);
    EXPECT_FALSE(ViewMarkup::noteHeading(u"#### 四级"_s));
    EXPECT_FALSE(ViewMarkup::noteHeading(u"#标签"_s));
}

TEST(ViewMarkup, BoldMarkupsListTextAndMarkers)
{
    const QList<ViewMarkup::BoldMarkup> markups = ViewMarkup::boldMarkups(u"+ **沈默** 与 **许听**"_s);
    ASSERT_EQ(markups.size(), 2);
    // The name is at 4 and 5, with asterisks at 2 and 6; the second name starts at 13, after its
    // own pair at 11. A pair of asterisks that is never closed yields nothing.
    EXPECT_EQ(markups[0].text, (TextRange{4, 2}));
    EXPECT_EQ(markups[0].opening, (TextRange{2, 2}));
    EXPECT_EQ(markups[0].closing, (TextRange{6, 2}));
    EXPECT_EQ(markups[1].text, (TextRange{13, 2}));
    EXPECT_TRUE(ViewMarkup::boldMarkups(u"a ** b"_s).isEmpty());
}

}
