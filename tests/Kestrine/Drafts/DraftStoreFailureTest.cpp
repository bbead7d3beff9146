/*
 * Makes draft store operations fail for real and checks the errno they throw together with what is
 * left on disk. Each test builds a store in its own temporary folder and puts an obstacle in its
 * way: a file-size limit, a link, or a file or folder of the wrong kind. It then runs the
 * operation and reads the folder back. Errors thrown in this process go through posixErrorOf,
 * while the size-limited save runs in a child program whose output carries the errno.
 */
#include "Kestrine/Drafts/DraftStore.h"
#include "Kestrine/Foundation/Error.h"

#include "DraftTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <cerrno>
#include <functional>

using namespace Qt::StringLiterals;
using namespace Kestrine;

using namespace DraftTestSupport;

namespace {

// The errno of the POSIX error that the call throws, or -1 when it throws nothing or something else.
int posixErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        // The code is an errno only within the POSIX domain, so an equal number from another
        // domain must not pass for one.
        return error.domain() == u"POSIX"_s ? int(error.code()) : -1;
    }
    return -1;
}

TEST(DraftStoreFailureTest, AFailedWriteLeavesNoTemporaryAndThePreviousCopy)
{
    // Both rounds save some draft first, so the folder already exists and only the presence of a
    // copy under this id differs.
    for (const bool hasPreviousCopy : {true, false}) {
        SCOPED_TRACE(hasPreviousCopy ? "with a previous copy" : "first copy");
        QTemporaryDir scratch;
        const DraftStore store(scratch.path() + u"/Recovery"_s);
        const QUuid id = QUuid::createUuid();
        const DraftRecord previous = makeRecord(id, u"上一份副本"_s);
        if (hasPreviousCopy)
            store.save(previous);
        else
            store.save(makeRecord(QUuid::createUuid(), u"另一份文稿"_s));

        // A file-size limit makes the write fail part-way with EFBIG (root ignores permission bits). The
        // limit holds for a whole process, so the save runs in a program of its own.
        QProcess saver;
        // The text alone has 4000 characters, so even at one byte each it passes the 256-byte
        // limit.
        startStoreProgram(saver, u"save"_s, store, makeRecord(id, QString(4000, u'新')), 256);

        EXPECT_EQ(posixErrorOfStoreProgram(saver), EFBIG);
        EXPECT_THAT(temporariesIn(store.directory()), testing::IsEmpty());
        if (hasPreviousCopy)
            EXPECT_EQ(storedRecord(store, id), previous);
        else
            EXPECT_FALSE(QFileInfo::exists(store.draftPath(id)));
    }
}

TEST(DraftStoreFailureTest, AFailedCommitLeavesNoTemporaryAndThePreviousCopy)
{
    struct Obstacle {
        const char* label;
        std::function<void(const DraftStore&, const QUuid&)> setUp;
        int expectedError;
    };
    const std::vector<Obstacle> obstacles {
        {"the lock file is a symbolic link",
            [](const DraftStore& store, const QUuid&) {
                const QString lockPath = store.directory() + u"/.access.lock"_s;
                QFile::remove(lockPath);
                // The target is never created and the link forms no cycle, so ELOOP means that the
                // link itself was refused, not followed.
                QFile::link(store.directory() + u"/elsewhere"_s, lockPath);
            },
            ELOOP},
        {"a folder holds the draft's name",
            [](const DraftStore& store, const QUuid& id) {
                // The saved file has to go first, because mkpath cannot make a folder where a file
                // has the name.
                QFile::remove(store.draftPath(id));
                QDir().mkpath(store.draftPath(id) + u"/inside"_s);
            },
            EISDIR},
    };
    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.label);
        QTemporaryDir scratch;
        const DraftStore store(scratch.path() + u"/Recovery"_s);
        const QUuid id = QUuid::createUuid();
        const DraftRecord previous = makeRecord(id, u"上一份副本"_s);
        store.save(previous);
        obstacle.setUp(store, id);

        EXPECT_EQ(posixErrorOf([&] { store.save(makeRecord(id, u"新副本"_s)); }),
            obstacle.expectedError);
        EXPECT_THAT(temporariesIn(store.directory()), testing::IsEmpty());
        // With the folder obstacle the test itself deleted the previous copy, so there is nothing
        // to compare in that row.
        if (QFileInfo(store.draftPath(id)).isFile()) {
            EXPECT_EQ(storedRecord(store, id), previous);
        }
    }
}

TEST(DraftStoreFailureTest, AFolderThatCannotBeMadeIsThrownBeforeAnythingIsWritten)
{
    QTemporaryDir scratch;
    // A plain file stands where the store needs a parent folder, hence ENOTDIR.
    QFile blocker(scratch.filePath(u"Norvelia"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const DraftStore store(blocker.fileName() + u"/Recovery"_s);

    EXPECT_EQ(posixErrorOf([&] { store.save(makeRecord(QUuid::createUuid(), u"正文"_s)); }), ENOTDIR);
    EXPECT_THAT(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        testing::ElementsAre("Norvelia"));
}

TEST(DraftStoreFailureTest, RemovalsThatCannotDeleteAreThrown)
{
    QTemporaryDir scratch;
    const DraftStore store(scratch.path() + u"/Recovery"_s);
    const DraftRecord record = makeRecord(QUuid::createUuid(), u"正文"_s);
    // The folder is made directly, without a save, so the record exists only in memory.
    ASSERT_TRUE(QDir().mkpath(store.draftPath(record.id()) + u"/inside"_s));

    EXPECT_EQ(posixErrorOf([&] { store.remove(record.id()); }), EISDIR);
    EXPECT_EQ(posixErrorOf([&] { store.removeIfUnchanged(record); }), EISDIR);
    EXPECT_TRUE(QFileInfo(store.draftPath(record.id())).isDir());
}

}
