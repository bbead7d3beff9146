#include "ProgramProcesses.h"

#include <QRegularExpression>

#include <sys/stat.h>

using namespace AppTestSupport;

namespace {

class ProgramStartTest : public ProgramProcessTest {};

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Under a file-size limit a write past it ends a program that has not turned the signal off; the program
// must see the failed write instead and tell the author, keeping the text.
TEST_F(ProgramStartTest, TypingPastAFileSizeLimitIsReportedAndTheProgramGoesOn)
{
    QTemporaryDir data {TestEnvironment::homePath() + u"/data-XXXXXX"_s};
    QProcessEnvironment environment;
    environment.insert(u"XDG_DATA_HOME"_s, data.path());
    environment.insert(u"NORVELIA_TEST_TYPED_TEXT"_s, QString(1000, u'字'));

    LaunchedProgram& editor = startWith({.arguments = {}, .environment = environment, .fileSizeLimit = 2000});
    EXPECT_EQ(editor.waitForLine(u"status 恢复副本写入失败"_s), u"status 恢复副本写入失败 · 文件超出大小限制"_s);
    EXPECT_EQ(editor.process.state(), QProcess::Running);
    const QString recovery = data.filePath(u"Norvelia/Recovery"_s);
    EXPECT_EQ(QDir(recovery).entryList({u".part-*"_s}, QDir::Files | QDir::Hidden), QStringList {});
}

// Qt warns of a runtime folder others may read while the run log is being made; the warning goes to the log,
// which must not wait for itself.
TEST_F(ProgramStartTest, AWarningWhileTheRunLogIsMadeDoesNotHoldUpTheLaunch)
{
    QTemporaryDir runtime {TestEnvironment::homePath() + u"/runtime-XXXXXX"_s};
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    QProcessEnvironment environment;
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    LaunchedProgram& editor = startWith({.arguments = {}, .environment = environment});
    EXPECT_EQ(editor.waitForLine(u"shown "_s), u"shown 未命名"_s);
}

// Opening a pipe would wait for a writer for ever; the launch shows the refusal and goes on as without files.
TEST_F(ProgramStartTest, APipeOnTheCommandLineIsRefusedAndAnUntitledManuscriptOpens)
{
    const QString pipe = files.filePath(u"管道"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    LaunchedProgram& editor = start({pipe});
    EXPECT_EQ(editor.waitForLine(u"shown "_s), u"shown 未命名"_s);
    const QStringList errors = editor.lines.filter(QRegularExpression(u"^error "_s));
    ASSERT_EQ(errors.size(), 1) << editor.lines.join(u'\n').toStdString();
    EXPECT_THAT(errors.constFirst().toStdString(), testing::HasSubstr("管道"));
}

// The settings name manuscripts and the names tagged in them, and the run log holds what the author did: under
// the usual umask, what the program makes in a new user's folders is still the user's alone, while a folder
// the user made keeps its mode.
TEST_F(ProgramStartTest, WhatTheProgramMakesInTheUsersFoldersIsTheirsAlone)
{
    QTemporaryDir home {TestEnvironment::homePath() + u"/home-XXXXXX"_s};
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    QProcessEnvironment environment;
    environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u".config"_s));
    environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u".local/share"_s));
    // Closing the window on quitting writes its frame into the settings.
    environment.insert(u"NORVELIA_TEST_LINGERING_END"_s, u"1"_s);
    LaunchedProgram& program = startWith({.arguments = {}, .environment = environment, .umask = 022});
    ASSERT_TRUE(program.waitForLine(u"tearing down"_s));
    program.process.write("\n");
    program.process.closeWriteChannel();
    EXPECT_EQ(program.finishedCode(), 0);

    const QDir diagnostics(home.filePath(u".local/share/Norvelia/Diagnostics"_s));
    const QStringList logs = diagnostics.entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const struct {
        QString path;
        mode_t mode;
    } expected[] = {
        {home.path(), 0755},
        {home.filePath(u".config"_s), 0700},
        {home.filePath(u".config/Norvelia"_s), 0700},
        {home.filePath(u".config/Norvelia/Norvelia.conf"_s), 0600},
        {home.filePath(u".local"_s), 0700},
        {home.filePath(u".local/share"_s), 0700},
        {home.filePath(u".local/share/Norvelia"_s), 0700},
        {diagnostics.path(), 0700},
        {diagnostics.filePath(logs.constFirst()), 0600},
    };
    for (const auto& item : expected)
        EXPECT_EQ(modeOf(item.path), item.mode) << item.path.toStdString();
}

}
