/*
 * Checks the packaged desktop entry: that the standard validator accepts it without a word, and
 * that it offers the program for Markdown files and norvelia links. The validator runs as its own
 * process, while entryValue reads single keys straight from the file.
 */
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The closing slash matters, since file names are appended directly.
const QString packaging = TestEnvironment::fixturePath(u"../../packaging/"_s);

// Gives an empty string for a missing file, group or key alike.
QString entryValue(const QString& group, const QString& key)
{
    const QStringList lines = [] {
        QFile file(packaging + u"norvelia.desktop"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n') : QStringList();
    }();
    // Keys repeat between groups: Exec stands under the entry and under its voice action, so the
    // group decides.
    bool isInGroup = false;
    for (const QString& line : lines) {
        if (line.startsWith(u'['))
            isInGroup = line == u"["_s + group + u"]"_s;
        else if (isInGroup && line.startsWith(key + u"="_s))
            return line.mid(key.size() + 1);
    }
    return {};
}

TEST(DesktopEntry, PassesTheValidator)
{
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup installs it)";
    QProcess check;
    // Warnings may come on either channel.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(validator, {packaging + u"norvelia.desktop"_s});
    ASSERT_TRUE(check.waitForFinished(30000));
    // The output is read here only on failure, so after success it is still there for the next
    // check.
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    EXPECT_TRUE(check.readAll().isEmpty()) << "no warnings either";
}

TEST(DesktopEntry, OpensManuscriptsAndNorveliaLinks)
{
    const QStringList types = entryValue(u"Desktop Entry"_s, u"MimeType"_s).split(u';', Qt::SkipEmptyParts);
    EXPECT_TRUE(types.contains(u"x-scheme-handler/norvelia"_s));
    EXPECT_TRUE(types.contains(u"text/markdown"_s));
    EXPECT_EQ(entryValue(u"Desktop Entry"_s, u"Exec"_s), u"norvelia %U"_s);
    EXPECT_EQ(entryValue(u"Desktop Entry"_s, u"Actions"_s), u"voice-idea;"_s);
    EXPECT_TRUE(entryValue(u"Desktop Action voice-idea"_s, u"Exec"_s).contains(u"norvelia:"_s));
    EXPECT_TRUE(QFile::exists(packaging + entryValue(u"Desktop Entry"_s, u"Icon"_s) + u".svg"_s));
}

}
