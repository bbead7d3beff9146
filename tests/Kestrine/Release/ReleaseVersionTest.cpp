#include "Release/ReleaseVersion.h"

#include "KestrinePrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Build = std::optional<qint64>;
using BuildText = std::optional<QString>;

TEST(ReleaseVersionTest, VersionPatternIsValid)
{
    EXPECT_TRUE(ReleaseVersion::versionPattern().isValid()) << ReleaseVersion::versionPattern().errorString().toStdString();
}

TEST(ReleaseVersionTest, ExtractVersion)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("v1.2.3"), QStringLiteral("1.2.3")},
        {QStringLiteral("Release 1.2.3 beta"), QStringLiteral("1.2.3")},
        {QStringLiteral("1.2.3-rc1"), QStringLiteral("1.2.3")},
        {QStringLiteral("1.2."), QStringLiteral("1.2")},
        {QStringLiteral("build 7 then 2.0 and 3.1"), QStringLiteral("2.0")},
        {QStringLiteral("v12"), QStringLiteral("12")},
        {QStringLiteral("V 3"), QStringLiteral("3")},
        {QStringLiteral(" vV latest Vv "), QStringLiteral("latest")},
        {QStringLiteral("1..2"), QStringLiteral("1..2")},
        {QStringLiteral("v1."), QStringLiteral("1.")},
        {QString(), QString()},
        {QStringLiteral("vvv"), QString()},
        // Full-width digits are decimal digits to the pattern, as they are to ICU.
        {QStringLiteral("版本 １.２"), QStringLiteral("１.２")},
        // A lone surrogate anywhere in the text does not hide the version from the search.
        {QChar(0xD800) + QStringLiteral("v1.4.0"), QStringLiteral("1.4.0")},
        {QStringLiteral("Release 1.2") + QChar(0xDC00), QStringLiteral("1.2")},
        {QStringLiteral("1.2") + QChar(0xDBFF) + QStringLiteral("3.4"), QStringLiteral("1.2")},
        {QStringLiteral("v") + QChar(0xD800) + QStringLiteral("v"), QString(QChar(0xD800))},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        EXPECT_EQ(ReleaseVersion::extractVersion(entry.text), entry.expected);
    }
}

TEST(ReleaseVersionTest, ParseBuild)
{
    const struct {
        BuildText text;
        Build expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral(" \t\n"), std::nullopt},
        {QStringLiteral("42"), 42},
        {QStringLiteral("  42 \n"), 42},
        {QStringLiteral("\u300042\u3000"), 42},
        {QStringLiteral("007"), 7},
        {QStringLiteral("0"), 0},
        {QStringLiteral("+42"), std::nullopt},
        {QStringLiteral("-42"), std::nullopt},
        {QStringLiteral("4 2"), std::nullopt},
        {QStringLiteral("42a"), std::nullopt},
        {QStringLiteral("４２"), std::nullopt},
        {QStringLiteral("4.2"), std::nullopt},
        {QStringLiteral("9223372036854775807"), Q_INT64_C(9223372036854775807)},
        {QStringLiteral("9223372036854775808"), std::nullopt},
        {QStringLiteral("1234567890123456789012345"), std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.value_or(QStringLiteral("(absent)")).toStdString());
        EXPECT_EQ(ReleaseVersion::parseBuild(entry.text), entry.expected);
    }
}

TEST(ReleaseVersionTest, IsNewerWithNumericBuilds)
{
    const struct {
        QString candidate;
        Build candidateBuild;
        QString current;
        Build currentBuild;
        bool expected;
    } cases[] = {
        // Numeric, not textual, comparison.
        {QStringLiteral("1.10"), {}, QStringLiteral("1.9"), {}, true},
        {QStringLiteral("1.9"), {}, QStringLiteral("1.10"), {}, false},
        {QStringLiteral("1.2.1"), 1, QStringLiteral("1.3"), 99, false},
        {QStringLiteral("2"), {}, QStringLiteral("1.9.9"), {}, true},
        {QStringLiteral("1.2.0.1"), {}, QStringLiteral("1.2"), {}, true},
        {QStringLiteral("1.2"), {}, QStringLiteral("1.2.0.1"), {}, false},
        {QStringLiteral("007.1"), {}, QStringLiteral("7.0"), {}, true},
        {QStringLiteral("v2.0"), {}, QStringLiteral("1.9.9"), {}, true},
        {QStringLiteral("2.0"), {}, QStringLiteral("v2.0"), {}, false},
        {QStringLiteral("Release 1.4.0 beta"), {}, QStringLiteral("1.3.9"), {}, true},
        // Equal versions fall back to the builds.
        {QStringLiteral("1.2"), 9, QStringLiteral("1.2.0"), 8, true},
        {QStringLiteral("1.2"), {}, QStringLiteral("1.2.0"), 8, false},
        {QStringLiteral("1.2"), 9, QStringLiteral("1.2.0"), {}, false},
        {QStringLiteral("1.2"), {}, QStringLiteral("1.2.0"), {}, false},
        {QStringLiteral("1.2"), 8, QStringLiteral("1.2.0"), 8, false},
        {QStringLiteral("1.2"), 7, QStringLiteral("1.2.0"), 8, false},
        // A negative build on either side never decides.
        {QStringLiteral("1.2"), 5, QStringLiteral("1.2"), -1, false},
        {QStringLiteral("1.2"), -1, QStringLiteral("1.2"), -5, false},
        {QStringLiteral("1.2"), 0, QStringLiteral("1.2"), Q_INT64_C(-9223372036854775807) - 1, false},
        // A version change still wins over negative builds.
        {QStringLiteral("1.3"), -1, QStringLiteral("1.2"), -1, true},
        // Unreadable versions are never newer, nor is anything newer than them.
        {QStringLiteral("latest"), 99, QStringLiteral("1.0"), 1, false},
        {QStringLiteral("2.0"), {}, QStringLiteral("nightly"), {}, false},
        {QStringLiteral("1..2"), {}, QStringLiteral("1.0"), {}, false},
        {QStringLiteral("2."), {}, QStringLiteral("1.0"), {}, false},
        {QStringLiteral(".2"), {}, QStringLiteral("0.1"), {}, false},
        {QString(), {}, QStringLiteral("1.0"), {}, false},
        {QStringLiteral("1.2."), {}, QStringLiteral("1.1"), {}, true},
        {QStringLiteral("１.２"), {}, QStringLiteral("1.0"), {}, false},
        {QChar(0xDC00) + QStringLiteral("v2.0"), {}, QStringLiteral("1.9"), {}, true},
        // Components beyond the signed 64-bit range make the version unreadable.
        {QStringLiteral("1.9223372036854775807"), {}, QStringLiteral("1.9223372036854775806"), {}, true},
        {QStringLiteral("1.9223372036854775808"), {}, QStringLiteral("1.0"), {}, false},
        {QStringLiteral("2.0"), {}, QStringLiteral("1.99999999999999999999"), {}, false},
        // A single number is a version too (stripped of its "v").
        {QStringLiteral("v12"), {}, QStringLiteral("11.9"), {}, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(QStringLiteral("%1 (%2) against %3 (%4)")
                         .arg(entry.candidate,
                             entry.candidateBuild ? QString::number(*entry.candidateBuild) : QStringLiteral("-"),
                             entry.current,
                             entry.currentBuild ? QString::number(*entry.currentBuild) : QStringLiteral("-"))
                         .toStdString());
        EXPECT_EQ(ReleaseVersion::isNewer(entry.candidate, entry.candidateBuild, entry.current, entry.currentBuild),
            entry.expected);
    }
}

TEST(ReleaseVersionTest, IsNewerWithBuildTexts)
{
    const struct {
        BuildText candidateBuild;
        BuildText currentBuild;
        bool expected;
    } cases[] = {
        {QStringLiteral("9"), QStringLiteral(" 8\n"), true},
        {QStringLiteral("10"), QStringLiteral("9"), true},
        {QStringLiteral("9"), QStringLiteral("10"), false},
        {QStringLiteral("9"), std::nullopt, false},
        {std::nullopt, QStringLiteral("8"), false},
        {QStringLiteral("9"), QStringLiteral("-8"), false},
        {QStringLiteral("+9"), QStringLiteral("8"), false},
        {QStringLiteral("99999999999999999999"), QStringLiteral("8"), false},
        {QStringLiteral("8"), QStringLiteral("8"), false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE((entry.candidateBuild.value_or(QStringLiteral("(absent)")) + QStringLiteral(" against ")
                         + entry.currentBuild.value_or(QStringLiteral("(absent)")))
                         .toStdString());
        EXPECT_EQ(ReleaseVersion::isNewer(
                      QStringLiteral("1.2"), entry.candidateBuild, QStringLiteral("1.2.0"), entry.currentBuild),
            entry.expected);
    }
    EXPECT_TRUE(ReleaseVersion::isNewer(
        QStringLiteral("1.3"), BuildText(QStringLiteral("x")), QStringLiteral("1.2"), BuildText(QStringLiteral("y"))));
}

}
