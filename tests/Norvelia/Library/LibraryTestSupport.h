#pragma once

// Shared pieces of the library tests: real folders under a temporary folder, bookmarks that count their
// calls, a probe that fakes the facts Linux lacks and can hold the walks at a gate, settings of their own,
// and waiting for the library's futures.

#include "Kestrine/Foundation/Error.h"
#include "KestrinePrinters.h"
#include "Norvelia/Library/LibraryError.h"
#include "Norvelia/Library/LibraryTasks.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Platform/FileResourceProbe.h"
#include "Norvelia/Platform/FolderWatcher.h"
#include "Norvelia/Platform/Settings.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LibraryTestSupport {

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace std::chrono_literals;

// Counts the bookmark calls and answers that every start opened access, so each access must be stopped.
struct BookmarkCounts {
    std::atomic<int> creates = 0;
    std::atomic<int> resolves = 0;
    std::atomic<int> starts = 0;
    std::atomic<int> stops = 0;
};

inline LibraryBookmarks countingBookmarks(const std::shared_ptr<BookmarkCounts>& counts)
{
    LibraryBookmarks bookmarks = LibraryBookmarks::system();
    bookmarks.create = [counts, create = bookmarks.create](const QString& path) {
        ++counts->creates;
        return create(path);
    };
    bookmarks.resolve = [counts, resolve = bookmarks.resolve](const QByteArray& data) {
        ++counts->resolves;
        return resolve(data);
    };
    bookmarks.start = [counts](const QString&) {
        ++counts->starts;
        return true;
    };
    bookmarks.stop = [counts](const QString&) { ++counts->stops; };
    return bookmarks;
}

// A gate that walks wait at until the test opens it.
class Gate {
public:
    void close()
    {
        const std::lock_guard lock(mutex);
        isOpen = false;
    }
    void open()
    {
        {
            const std::lock_guard lock(mutex);
            isOpen = true;
        }
        opened.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(mutex);
        ++waiting;
        opened.wait(lock, [this] { return isOpen; });
        --waiting;
    }
    bool hasWaiter()
    {
        const std::lock_guard lock(mutex);
        return waiting > 0;
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = true;
    int waiting = 0;
};

// Fakes the facts Linux lacks for chosen paths, counts how often each item is examined (one walk examines
// every eligible item once) and can hold the walks at a gate.
class FakeProbe : public FileResourceProbe {
public:
    FileResourceValues itemValues(const QString& path) const override
    {
        gate.pass();
        const std::lock_guard lock(mutex);
        ++examined[path];
        return items.value(path);
    }

    FileResourceValues folderValues(const QString& path) const override
    {
        const std::lock_guard lock(mutex);
        if (folders.contains(path))
            return folders.value(path);
        return FileResourceProbe::folderValues(path);
    }

    void setItem(const QString& path, FileResourceValues values)
    {
        const std::lock_guard lock(mutex);
        items.insert(path, values);
    }
    void setFolder(const QString& path, FileResourceValues values)
    {
        const std::lock_guard lock(mutex);
        folders.insert(path, values);
    }
    int examinations(const QString& path) const
    {
        const std::lock_guard lock(mutex);
        return examined.value(path);
    }

    mutable Gate gate;

private:
    mutable std::mutex mutex;
    QHash<QString, FileResourceValues> items;
    QHash<QString, FileResourceValues> folders;
    mutable QHash<QString, int> examined;
};

inline FileResourceValues hiddenFlag()
{
    FileResourceValues values;
    values.hasHiddenFlag = true;
    return values;
}

// Makes the folders and writes the file (empty unless given bytes); answers its path.
inline QString writeFile(const QString& path, const QByteArray& bytes = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    return path;
}

inline QString makeFolder(const QString& path)
{
    EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
    return path;
}

inline void makeLink(const QString& target, const QString& linkPath)
{
    EXPECT_TRUE(QFile::link(target, linkPath)) << linkPath.toStdString();
}

inline QUrl fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

// Runs the event loop until the future has finished and answers how it ended.
template <typename T>
LibraryOutcome<T> awaitOutcome(const QFuture<T>& future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 20000));
    return LibraryOutcome<T>::of(future);
}

template <typename T>
std::optional<LibraryError::Case> libraryErrorCase(const LibraryOutcome<T>& outcome)
{
    if (!outcome.error || outcome.error->domain() != u"LibraryError"_s)
        return std::nullopt;
    return LibraryError::Case(outcome.error->code());
}

// The paths of the entries, relative to the folder, each folder marked with a trailing "/".
inline QStringList relativeNames(const QList<LibraryEntry>& entries, const QString& folder)
{
    QStringList names;
    for (const LibraryEntry& entry : entries)
        names.append(QDir(folder).relativeFilePath(entry.path) + (entry.isDirectory ? u"/"_s : QString()));
    return names;
}

// A library over settings of its own in a temporary folder, with counting bookmarks and a fake probe.
class LibraryFixture : public testing::Test {
protected:
    // A walk still held at the gate must end before its library goes.
    ~LibraryFixture() override
    {
        probe->gate.open();
        libraries.clear();
    }

    // A library that lives until the end of the test.
    LocalFolderLibrary& makeLibrary(bool observeChanges = false)
    {
        services.probe = probe;
        libraries.push_back(
            std::make_unique<LocalFolderLibrary>(settings(), countingBookmarks(counts), observeChanges, services));
        return *libraries.back();
    }

    Settings settings() const { return Settings::inFile(folder.filePath(u"settings.ini"_s)); }

    QVariant storedRoots() const
    {
        return QSettings(folder.filePath(u"settings.ini"_s), QSettings::IniFormat).value(Settings::libraryBookmarksKey);
    }

    // A folder inside the temporary folder, made on first use.
    QString path(const QString& relativePath) const { return folder.filePath(relativePath); }

    // Waits for the library's next change after `spy` was made.
    static bool waitForChange(QSignalSpy& spy, int count = 1)
    {
        return QTest::qWaitFor([&] { return spy.count() >= count; }, 20000);
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/library-XXXXXX"_s};
    std::shared_ptr<BookmarkCounts> counts = std::make_shared<BookmarkCounts>();
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    LibraryServices services;
    std::vector<std::unique_ptr<LocalFolderLibrary>> libraries;
};

}
