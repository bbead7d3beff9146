/*
 * Pins down how a release's version and build number are read from text and how they decide
 * whether a candidate is newer than the current release. Extraction and build parsing are tested
 * apart first, then together through both forms of isNewer, one taking numeric builds and one
 * taking build texts. Most tests loop over a table and put the row's input in a trace, so a
 * failure names the row it came from.
 */
#include "Kestrine/Release/ReleaseVersion.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

using Build = std::optional<qint64>;
using BuildText = std::optional<QString>;

// A QRegularExpression that fails to compile never matches and raises no error by itself, so the
// pattern is checked directly and its error string printed.
TEST(ReleaseVersionTest, VersionPatternIsValid)
{
    EXPECT_TRUE(ReleaseVersion::versionPattern().isValid()) << ReleaseVersion::versionPattern().errorString().toStdString();
}

// A dotted number anywhere in the text wins, and the first one is taken: "build 7 then 2.0 and
// 3.1" gives "2.0", passing over the lone 7. Without one, the text itself is kept after "v", "V"
// and white space are stripped from both ends, so " vV latest Vv " gives "latest" and "1..2" stays
// whole. The result therefore need not be a readable version. QString equality treats null and
// empty alike, so the "vvv" row accepts either.
TEST(ReleaseVersionTest, ExtractVersion)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"v1.2.3"_s, u"1.2.3"_s},
        {u"Release 1.2.3 beta"_s, u"1.2.3"_s},
        {u"1.2.3-rc1"_s, u"1.2.3"_s},
        {u"1.2."_s, u"1.2"_s},
        {u"build 7 then 2.0 and 3.1"_s, u"2.0"_s},
        {u"v12"_s, u"12"_s},
        {u"V 3"_s, u"3"_s},
        {u" vV latest Vv "_s, u"latest"_s},
        {u"1..2"_s, u"1..2"_s},
        {u"v1."_s, u"1."_s},
        {QString(), QString()},
        {u"vvv"_s, QString()},
        // Full-width digits are decimal digits to the pattern, as they are to ICU.
        {u"版本 １.２"_s, u"１.２"_s},
        // A lone surrogate anywhere in the text does not hide the version from the search.
        {QChar(0xD800) + u"v1.4.0"_s, u"1.4.0"_s},
        {u"Release 1.2"_s + QChar(0xDC00), u"1.2"_s},
        {u"1.2"_s + QChar(0xDBFF) + u"3.4"_s, u"1.2"_s},
        {u"v"_s + QChar(0xD800) + u"v"_s, QString(QChar(0xD800))},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(ReleaseVersion::extractVersion(entry.text), entry.expected);
    }
}

// White space around the number is dropped, the ideographic space U+3000 included, and what
// remains must be ASCII digits alone. Signs, inner spaces and full-width digits give no build. The
// largest value accepted is 9223372036854775807; one more gives nullopt, not a wrapped or clamped
// number.
TEST(ReleaseVersionTest, ParseBuild)
{
    const struct {
        BuildText text;
        Build expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {u" \t\n"_s, std::nullopt},
        {u"42"_s, 42},
        {u"  42 \n"_s, 42},
        {u"\u300042\u3000"_s, 42},
        {u"007"_s, 7},
        {u"0"_s, 0},
        {u"+42"_s, std::nullopt},
        {u"-42"_s, std::nullopt},
        {u"4 2"_s, std::nullopt},
        {u"42a"_s, std::nullopt},
        {u"４２"_s, std::nullopt},
        {u"4.2"_s, std::nullopt},
        {u"9223372036854775807"_s, Q_INT64_C(9223372036854775807)},
        {u"9223372036854775808"_s, std::nullopt},
        {u"1234567890123456789012345"_s, std::nullopt},
    };
    for (const auto& entry : cases) {
        // Shows a missing text as "(absent)", which keeps it apart from the row holding an empty
        // one.
        SCOPED_TRACE(entry.text.value_or(u"(absent)"_s).toStdString());
        EXPECT_EQ(ReleaseVersion::parseBuild(entry.text), entry.expected);
    }
}

TEST(ReleaseVersionTest, IsNewerWithNumericBuilds)
{
    const struct {
        // Goes through extraction first, which is why "1.2." counts as 1.2 and beats 1.1, while
        // "2." has no dotted number to extract and stays unreadable.
        QString candidate;
        // An empty {} is an absent build, which differs from build 0.
        Build candidateBuild;
        QString current;
        // The smallest 64-bit value is written as a subtraction in its row because its magnitude
        // does not fit a signed literal.
        Build currentBuild;
        bool expected;
    } cases[] = {
        // Numeric, not textual, comparison.
        {u"1.10"_s, {}, u"1.9"_s, {}, true},
        {u"1.9"_s, {}, u"1.10"_s, {}, false},
        {u"1.2.1"_s, 1, u"1.3"_s, 99, false},
        {u"2"_s, {}, u"1.9.9"_s, {}, true},
        {u"1.2.0.1"_s, {}, u"1.2"_s, {}, true},
        {u"1.2"_s, {}, u"1.2.0.1"_s, {}, false},
        {u"007.1"_s, {}, u"7.0"_s, {}, true},
        {u"v2.0"_s, {}, u"1.9.9"_s, {}, true},
        {u"2.0"_s, {}, u"v2.0"_s, {}, false},
        {u"Release 1.4.0 beta"_s, {}, u"1.3.9"_s, {}, true},
        // Equal versions fall back to the builds.
        {u"1.2"_s, 9, u"1.2.0"_s, 8, true},
        {u"1.2"_s, {}, u"1.2.0"_s, 8, false},
        {u"1.2"_s, 9, u"1.2.0"_s, {}, false},
        {u"1.2"_s, {}, u"1.2.0"_s, {}, false},
        {u"1.2"_s, 8, u"1.2.0"_s, 8, false},
        {u"1.2"_s, 7, u"1.2.0"_s, 8, false},
        // A negative build on either side never decides.
        {u"1.2"_s, 5, u"1.2"_s, -1, false},
        {u"1.2"_s, -1, u"1.2"_s, -5, false},
        {u"1.2"_s, 0, u"1.2"_s, Q_INT64_C(-9223372036854775807) - 1, false},
        // A version change still wins over negative builds.
        {u"1.3"_s, -1, u"1.2"_s, -1, true},
        // Unreadable versions are never newer, nor is anything newer than them.
        {u"latest"_s, 99, u"1.0"_s, 1, false},
        {u"2.0"_s, {}, u"nightly"_s, {}, false},
        {u"1..2"_s, {}, u"1.0"_s, {}, false},
        {u"2."_s, {}, u"1.0"_s, {}, false},
        {u".2"_s, {}, u"0.1"_s, {}, false},
        {QString(), {}, u"1.0"_s, {}, false},
        {u"1.2."_s, {}, u"1.1"_s, {}, true},
        {u"１.２"_s, {}, u"1.0"_s, {}, false},
        {QChar(0xDC00) + u"v2.0"_s, {}, u"1.9"_s, {}, true},
        // Components beyond the signed 64-bit range make the version unreadable.
        {u"1.9223372036854775807"_s, {}, u"1.9223372036854775806"_s, {}, true},
        {u"1.9223372036854775808"_s, {}, u"1.0"_s, {}, false},
        {u"2.0"_s, {}, u"1.99999999999999999999"_s, {}, false},
        // A single number is a version too (stripped of its "v").
        {u"v12"_s, {}, u"11.9"_s, {}, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(u"%1 (%2) against %3 (%4)"_s
                         .arg(entry.candidate,
                             entry.candidateBuild ? QString::number(*entry.candidateBuild) : u"-"_s,
                             entry.current,
                             entry.currentBuild ? QString::number(*entry.currentBuild) : u"-"_s)
                         .toStdString());
        EXPECT_EQ(ReleaseVersion::isNewer(entry.candidate, entry.candidateBuild, entry.current, entry.currentBuild),
            entry.expected);
    }
}

// The versions tie in each row, so the build texts decide. They compare as numbers ("10" beats
// "9"), and a text that parseBuild rejects, such as "+9", counts as an absent build.
TEST(ReleaseVersionTest, IsNewerWithBuildTexts)
{
    const struct {
        BuildText candidateBuild;
        BuildText currentBuild;
        bool expected;
    } cases[] = {
        {u"9"_s, u" 8\n"_s, true},
        {u"10"_s, u"9"_s, true},
        {u"9"_s, u"10"_s, false},
        {u"9"_s, std::nullopt, false},
        {std::nullopt, u"8"_s, false},
        {u"9"_s, u"-8"_s, false},
        {u"+9"_s, u"8"_s, false},
        {u"99999999999999999999"_s, u"8"_s, false},
        {u"8"_s, u"8"_s, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE((entry.candidateBuild.value_or(u"(absent)"_s) + u" against "_s
                         + entry.currentBuild.value_or(u"(absent)"_s))
                         .toStdString());
        EXPECT_EQ(ReleaseVersion::isNewer(
                      u"1.2"_s, entry.candidateBuild, u"1.2.0"_s, entry.currentBuild),
            entry.expected);
    }
    // Unreadable builds on both sides do not stand in the way when the versions themselves differ.
    EXPECT_TRUE(ReleaseVersion::isNewer(
        u"1.3"_s, BuildText(u"x"_s), u"1.2"_s, BuildText(u"y"_s)));
}

}
