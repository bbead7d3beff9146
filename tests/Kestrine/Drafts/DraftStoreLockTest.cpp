#include "Kestrine/Drafts/DraftStore.h"

#include "DraftTestSupport.h"
#include "FlockWaiters.h"
#include "Kestrine/Files/FileOperations.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

using namespace DraftTestSupport;

namespace {

// Waits for a condition that another thread or process brings about; gives up after a generous bound so a
// broken store fails the test instead of hanging it.
bool eventually(const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 20000; ++attempt) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Operation {
    // The operation's name, as DraftStoreProgram knows it too.
    const char* label;
    bool isDraftThereBefore;
    bool isDraftThereAfter;
    bool writesTemporary;
    std::function<void(const DraftStore&, const DraftRecord&)> run;
};

struct Runner {
    const char* label;
    bool inChildProcess;
};

// Holds the folder's lock the way another document's writer or another process would, starts the operation
// in a second thread or another process, sees it blocked in flock without having committed anything, then
// releases the lock and sees it complete.
TEST(DraftStoreLockTest, CommitsAndRemovalsWaitForTheFolderLock)
{
    const std::vector<Operation> operations {
        {"save", false, true, true, [](const DraftStore& store, const DraftRecord& record) { store.save(record); }},
        {"remove", true, false, false,
            [](const DraftStore& store, const DraftRecord& record) { store.remove(record.id()); }},
        {"removeIfUnchanged", true, false, false,
            [](const DraftStore& store, const DraftRecord& record) { store.removeIfUnchanged(record); }},
    };
    const std::vector<Runner> runners {{"another thread", false}, {"another process", true}};

    for (const Operation& operation : operations) {
        for (const Runner& runner : runners) {
            SCOPED_TRACE(std::string(operation.label) + " from " + runner.label);
            QTemporaryDir scratch;
            const DraftStore store(scratch.path() + u"/Recovery"_s);
            const DraftRecord record = makeRecord(QUuid::createUuid(), QString(3000, u'字'));
            if (operation.isDraftThereBefore)
                store.save(record);
            else
                store.save(makeRecord(QUuid::createUuid(), u"别的文稿"_s));

            const QByteArray lockPath = QFile::encodeName(store.directory() + u"/.access.lock"_s);
            const int lock = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(lock, 0);
            ASSERT_EQ(::flock(lock, LOCK_EX), 0);
            struct stat info;
            ASSERT_EQ(::fstat(lock, &info), 0);

            bool succeeded = false;
            std::thread worker;
            // The lock's descriptor closes on exec, so the program does not share this test's lock.
            QProcess child;
            if (runner.inChildProcess) {
                startStoreProgram(child, QString::fromUtf8(operation.label), store, record);
            } else {
                worker = std::thread([&] {
                    try {
                        operation.run(store, record);
                        succeeded = true;
                    } catch (...) {
                    }
                });
            }

            const bool isBlocked = eventually([&] { return someoneWaitsForLock(info.st_ino); });
            EXPECT_TRUE(isBlocked);
            EXPECT_EQ(QFileInfo::exists(store.draftPath(record.id())), operation.isDraftThereBefore);
            // A save has written and synchronised its temporary file before it waits for the lock.
            EXPECT_EQ(temporariesIn(store.directory()).size(), operation.writesTemporary ? 1 : 0);

            ::close(lock);
            if (runner.inChildProcess) {
                succeeded = posixErrorOfStoreProgram(child) == 0;
            } else {
                worker.join();
            }

            EXPECT_TRUE(succeeded);
            EXPECT_EQ(QFileInfo::exists(store.draftPath(record.id())), operation.isDraftThereAfter);
            EXPECT_THAT(temporariesIn(store.directory()), testing::IsEmpty());
        }
    }
}

// A save killed while it waits for the lock leaves its temporary file, as a crash during a copy does; a save
// in another process that waits the same way is still writing its own. The clean-up tells them apart.
TEST(DraftStoreLockTest, LeftoverTemporariesGoWhileOneBeingWrittenStays)
{
    QTemporaryDir scratch;
    const DraftStore store(scratch.path() + u"/Recovery"_s);
    store.save(makeRecord(QUuid::createUuid(), u"别的文稿"_s));
    FileDescriptor lock = FileOperations::lockExclusively(store.directory() + u"/.access.lock"_s);
    struct stat info;
    ASSERT_EQ(::fstat(lock.get(), &info), 0);

    const DraftRecord killed = makeRecord(QUuid::createUuid(), u"写到一半"_s);
    QProcess killedSave;
    startStoreProgram(killedSave, u"save"_s, store, killed);
    ASSERT_TRUE(eventually([&] { return someoneWaitsForLock(info.st_ino); }));
    killedSave.kill();
    killedSave.waitForFinished();
    const QStringList leftovers = temporariesIn(store.directory());
    ASSERT_EQ(leftovers.size(), 1);

    const DraftRecord written = makeRecord(QUuid::createUuid(), u"正在写"_s);
    QProcess runningSave;
    startStoreProgram(runningSave, u"save"_s, store, written);
    ASSERT_TRUE(eventually([&] { return someoneWaitsForLock(info.st_ino); }));
    ASSERT_EQ(temporariesIn(store.directory()).size(), 2);

    store.removeLeftoverTemporaries();
    const QStringList remaining = temporariesIn(store.directory());
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_NE(remaining.constFirst(), leftovers.constFirst());

    lock.close();
    EXPECT_EQ(posixErrorOfStoreProgram(runningSave), 0);
    EXPECT_EQ(storedRecord(store, written.id()), written);
    EXPECT_FALSE(QFileInfo::exists(store.draftPath(killed.id())));
    EXPECT_THAT(temporariesIn(store.directory()), testing::IsEmpty());
}

}
