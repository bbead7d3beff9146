#pragma once

// Launches of the program (LaunchProgram) in processes of their own, sharing a runtime folder of the test,
// and what they print.

#include "AppTestSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>
#include <sys/stat.h>

namespace AppTestSupport {

// One launch and the lines it has printed so far.
struct LaunchedProgram {
    QProcess process;
    QStringList lines;
    qsizetype consumed = 0;

    // Waits for the next line, after the last one waited for, that starts with `prefix`; answers the whole
    // line, or nothing when the program ends or the safety deadline passes first.
    std::optional<QString> waitForLine(const QString& prefix)
    {
        const QDeadlineTimer deadline(60s);
        for (;;) {
            while (process.canReadLine())
                lines.append(QString::fromUtf8(process.readLine()).chopped(1));
            for (; consumed < lines.size(); ++consumed) {
                if (lines[consumed].startsWith(prefix))
                    return lines[consumed++];
            }
            if (process.state() == QProcess::NotRunning || deadline.hasExpired())
                return std::nullopt;
            process.waitForReadyRead(100);
        }
    }

    int finishedCode()
    {
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitCode();
    }
};

class ProgramProcessTest : public testing::Test {
protected:
    struct Launch {
        QStringList arguments;
        QProcessEnvironment environment = {};
        // The size in bytes past which the launch may not write a file (RLIMIT_FSIZE); none when zero.
        rlim_t fileSizeLimit = 0;
        // The launch's umask; none: this process's.
        std::optional<mode_t> umask = {};
    };

    void SetUp() override
    {
        ASSERT_TRUE(QFile::setPermissions(
            runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void TearDown() override
    {
        for (const std::unique_ptr<LaunchedProgram>& launched : std::as_const(running)) {
            launched->process.kill();
            launched->process.waitForFinished();
        }
    }

    LaunchedProgram& start(const QStringList& arguments) { return startWith({.arguments = arguments}); }

    LaunchedProgram& startWith(const Launch& launch)
    {
        auto& launched = *running.emplace_back(std::make_unique<LaunchedProgram>());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        environment.insert(launch.environment);
        launched.process.setProcessEnvironment(environment);
        launched.process.setWorkingDirectory(files.path());
        launched.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launched.process.setChildProcessModifier([bytes = launch.fileSizeLimit, umask = launch.umask] {
            if (bytes) {
                const rlimit limit {bytes, bytes};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (umask)
                ::umask(*umask);
        });
        launched.process.start(QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/LaunchProgram"), launch.arguments);
        return launched;
    }

    QString writeFile(const QString& name) const
    {
        return DocumentTestSupport::writeFile(files, name, "+" + name.toUtf8() + "\n");
    }

    QTemporaryDir runtime {TestEnvironment::homePath() + u"/run-XXXXXX"_s};
    QTemporaryDir files {TestEnvironment::homePath() + u"/files-XXXXXX"_s};
    std::vector<std::unique_ptr<LaunchedProgram>> running;
};

}
