#pragma once

// Shared pieces of the document tests: event-loop waits, stand-ins for the editor window, the file writer
// and the author's answers, access to the recovery folder of the test home, and a fixture with a document
// controller set up as the program sets one up.

#include "Kestrine/Drafts/DraftStore.h"
#include "FlockWaiters.h"
#include "Kestrine/Files/ChangedFileError.h"
#include "KestrinePrinters.h"
#include "ManualClock.h"
#include "Norvelia/Document/AtomicFileWriter.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/DocumentServices.h"
#include "Norvelia/Document/DocumentWindowHost.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentTestSupport {

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

using namespace std::chrono_literals;

// The description of DocumentFile::ReadError binaryData.
inline const QString binaryDataDescription = u"这个文件含有二进制数据，无法作为剧本文本打开。"_s;

// Runs the event loop for a while, so timers fire and queued results arrive.
inline void runEventLoop(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the condition holds; false when it still does not after the time-out, which
// is only reached when a test fails.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s)
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        runEventLoop(2ms);
    }
    return true;
}

// Sets the document delays for a part of a test and puts the previous ones back afterwards. The autosave
// delay is long unless a test asks for a short one, so that no save happens by surprise.
class ScopedTimings {
public:
    ScopedTimings(DocumentServices& services, std::chrono::milliseconds recoveryCopyDelay,
        std::chrono::milliseconds autosaveDelay = 1h)
        : services(services)
        , previous(services.timings)
    {
        services.timings.recoveryCopyDelay = recoveryCopyDelay;
        services.timings.autosaveDelay = autosaveDelay;
    }
    ~ScopedTimings() { services.timings = previous; }

private:
    DocumentServices& services;
    Timings previous;
};

class FakeWindow : public DocumentWindowHost {
public:
    void loadDocumentText() override { ++loads; }
    bool takeDocumentTextAsEdit() override
    {
        ++loads;
        return false;
    }
    void showDocumentWindow() override { ++shows; }
    void closeDocumentWindow() override { ++closes; }
    QWidget* documentWindowWidget() override { return nullptr; }

    int loads = 0;
    int shows = 0;
    int closes = 0;
};

// Writes and clears away like the program does, but each write can be held at a gate (to keep a save in
// flight while the test types) or made to fail, before it starts or, in place, after the recovery copy.
class TestWriter : public DocumentFileWriter {
public:
    std::optional<FileStamp> write(int folder, const QString& name, const QByteArray& bytes,
        std::optional<mode_t> newFilePermissions, const RecoveryCopyWrite& writeRecoveryCopy) override
    {
        std::unique_lock lock(mutex);
        ++started;
        opened.wait(lock, [this] { return isOpen; });
        const std::optional<Error> error = failure;
        const std::optional<Error> inPlaceError = inPlaceFailure;
        const std::optional<int> partWayError = partWayFailure;
        lock.unlock();
        if (error)
            throw *error;
        if (partWayError) {
            const std::optional<FileStamp> left = AtomicFileWriter().write(
                folder, name, bytes.first(bytes.size() / 2), newFilePermissions, writeRecoveryCopy);
            throw ChangedFileError(AtomicFileWriter::incompleteWriteFailure(*partWayError, name), true, left);
        }
        const std::optional<FileStamp> stamp
            = AtomicFileWriter().write(folder, name, bytes, newFilePermissions, [&] {
                  writeRecoveryCopy();
                  if (inPlaceError)
                      throw *inPlaceError;
              });
        ++finished;
        return stamp;
    }

    void removeLeftoverTemporaries(int folder) override { AtomicFileWriter().removeLeftoverTemporaries(folder); }

    void closeGate()
    {
        const std::lock_guard lock(mutex);
        isOpen = false;
    }
    void openGate()
    {
        {
            const std::lock_guard lock(mutex);
            isOpen = true;
        }
        opened.notify_all();
    }
    void failWith(std::optional<Error> error)
    {
        const std::lock_guard lock(mutex);
        failure = std::move(error);
    }

    // A write in place fails with the error once the recovery copy is written, as a full disk would.
    void failInPlaceWith(std::optional<Error> error)
    {
        const std::lock_guard lock(mutex);
        inPlaceFailure = std::move(error);
    }

    // A write stops with the errno once the recovery copy and half the bytes are written, as a write in place
    // that a disk fails part way; no errno writes whole again.
    void stopPartWayWith(std::optional<int> code)
    {
        const std::lock_guard lock(mutex);
        partWayFailure = code;
    }

    std::atomic<int> started = 0;
    std::atomic<int> finished = 0;

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = true;
    std::optional<Error> failure;
    std::optional<Error> inPlaceFailure;
    std::optional<int> partWayFailure;
};

// Answers the document layer's questions from lists prepared by the test, and notes what it was asked.
class ScriptedPrompter : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument&) override
    {
        ++locationRequests;
        if (locations.isEmpty()) {
            ADD_FAILURE() << "unexpected request for a save location";
            return std::nullopt;
        }
        return locations.takeFirst();
    }

    ReviewChoice reviewUnsavedChanges(ManuscriptDocument&) override
    {
        ++reviews;
        if (whileReviewing)
            whileReviewing();
        if (choices.isEmpty()) {
            ADD_FAILURE() << "unexpected review of unsaved changes";
            return ReviewChoice::cancel;
        }
        return choices.takeFirst();
    }

    void presentSaveError(ManuscriptDocument&, const Error& error) override
    {
        presentedErrors.append(error.description());
    }

    // Answers at once, as a dialog that the author answers.
    void resolveOutsideChange(ManuscriptDocument&, OutsideChangeAnswer answer) override
    {
        ++outsideChangeQuestions;
        if (whenAskedAboutOutsideChange)
            whenAskedAboutOutsideChange();
        if (outsideChangeChoices.isEmpty()) {
            ADD_FAILURE() << "unexpected question about a file changed by another program";
            answer(OutsideChangeChoice::decideLater);
            return;
        }
        answer(outsideChangeChoices.takeFirst());
    }

    void presentReloadError(ManuscriptDocument&, const Error& error) override
    {
        presentedErrors.append(error.description());
    }

    QList<std::optional<QString>> locations;
    QList<ReviewChoice> choices;
    // Runs while the author would look at the question, as the real dialog's event loop does.
    std::function<void()> whileReviewing;
    QList<OutsideChangeChoice> outsideChangeChoices;
    int outsideChangeQuestions = 0;
    std::function<void()> whenAskedAboutOutsideChange;
    int locationRequests = 0;
    int reviews = 0;
    QStringList presentedErrors;
};

// The services of the program with a test's writer and clock, a short recovery delay and a long autosave
// delay.
inline std::shared_ptr<DocumentServices> testServices(
    std::shared_ptr<DocumentFileWriter> writer, std::shared_ptr<Clock> clock)
{
    auto services = std::make_shared<DocumentServices>();
    services->fileWriter = std::move(writer);
    services->clock = std::move(clock);
    services->timings.recoveryCopyDelay = 10ms;
    services->timings.autosaveDelay = 1h;
    return services;
}

inline QString recoveryFolder()
{
    return DraftStore::local().directory();
}

inline void makeRecoveryFolder()
{
    QDir().mkpath(recoveryFolder());
    QFile::setPermissions(recoveryFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline bool copyExists(const QUuid& id)
{
    return QFile::exists(DraftStore::local().draftPath(id));
}

inline std::optional<DraftRecord> storedCopy(const QUuid& id)
{
    QFile file(DraftStore::local().draftPath(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DraftRecord::fromJson(file.readAll());
}

inline QStringList temporaryCopies()
{
    return QDir(recoveryFolder()).entryList({u".part-*"_s}, QDir::Files | QDir::Hidden);
}

// Holds the recovery folder's lock as another writer would, so a document's copy stays in flight: written
// to its temporary file and waiting to be renamed into place.
class RecoveryFolderLock {
public:
    RecoveryFolderLock()
    {
        makeRecoveryFolder();
        descriptor = ::open(QFile::encodeName(recoveryFolder() + u"/.access.lock"_s).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(descriptor, 0);
        EXPECT_EQ(::flock(descriptor, LOCK_EX), 0);
    }
    ~RecoveryFolderLock() { release(); }

    // Whether a copy waits for this lock.
    bool hasWaitingCopy() const
    {
        struct stat info;
        return ::fstat(descriptor, &info) == 0 && someoneWaitsForLock(info.st_ino);
    }

    // Puts a new lock file in place of the held one: a copy that waits for this lock goes on waiting, while
    // the copies that come later lock the new file and land, as if the waiting one were still on its way to
    // a slow disk.
    void letLaterCopiesPass() const
    {
        const QByteArray lockPath = QFile::encodeName(recoveryFolder() + u"/.access.lock"_s);
        const QByteArray newPath = lockPath + ".new";
        const int newLock = ::open(newPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(newLock, 0);
        ::close(newLock);
        EXPECT_EQ(::rename(newPath.constData(), lockPath.constData()), 0);
    }

    void release()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        descriptor = -1;
    }

private:
    int descriptor = -1;
};

// The storage status line, as a string that matchers print.
inline std::string status(const ManuscriptDocument& document)
{
    return document.storageStatusText().toStdString();
}

// Writes a file of that name, folders included, below the folder; answers its path.
inline QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The bytes of the file; none when it cannot be read.
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves the document as Save (Ctrl+S) does and answers how the save ended, once it has.
inline SaveOutcome saveInPlace(DocumentController& controller, ManuscriptDocument& document)
{
    std::optional<SaveOutcome> outcome;
    controller.saveDocument(document, [&](const SaveOutcome& result) { outcome = result; });
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(SaveOutcome::cancelled());
}

// Documents whose delays run on the test's own time. The time moves a millisecond on at each round of
// waiting, so what a test waits for comes after the delays that lead to it, and never sooner than they
// allow; a test that looks at what has or has not happened after a delay moves the time on by it.
class DocumentTimeFixture : public testing::Test {
protected:
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s)
    {
        return DocumentTestSupport::waitUntil(
            [&] {
                clock->advance(1ms);
                return condition();
            },
            timeout);
    }

    // Lets the delay pass and runs what the delayed calls queued.
    void waitPast(std::chrono::milliseconds delay)
    {
        clock->advance(delay);
        QCoreApplication::processEvents();
    }

    // The test's time since the fixture was made.
    std::chrono::milliseconds elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    const std::chrono::nanoseconds start = clock->now();
};

// A document controller that writes through a TestWriter and asks a ScriptedPrompter, with an empty
// recovery folder and a short recovery delay; the documents' files go in a folder of the test home.
class ControllerFixture : public DocumentTimeFixture {
protected:
    // A failed test may leave a save waiting at the gate; the documents wait for it when they go.
    ~ControllerFixture() override { writer->openGate(); }

    void SetUp() override { QDir(recoveryFolder()).removeRecursively(); }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        return DocumentTestSupport::writeFile(folder, name, bytes);
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/documents-XXXXXX"_s};
    std::shared_ptr<TestWriter> writer = std::make_shared<TestWriter>();
    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<DocumentServices> services = testServices(writer, clock);
    DocumentController controller {prompter, services};
};

}
