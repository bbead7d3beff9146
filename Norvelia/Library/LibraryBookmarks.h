#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace Norvelia {

// The four bookmark operations through which the library reaches its folders, so tests can count and fake
// them. Each may be called from any thread.
struct LibraryBookmarks {
    struct Resolved {
        QString path;
        // The bookmark found the folder somewhere else or found another folder: make a new one.
        bool isStale = false;
    };

    // The bookmark data of a folder. Throws.
    std::function<QByteArray(const QString& folderPath)> create;
    // Where the bookmark data leads now. Throws.
    std::function<Resolved(const QByteArray& bookmark)> resolve;
    // Opens access to the folder; true when access was opened and must be closed by stop.
    std::function<bool(const QString& folderPath)> start;
    std::function<void(const QString& folderPath)> stop;

    // Bookmarks as records of path, device and inode (FolderBookmark). Linux needs no access opened, so
    // start opens none and stop has nothing to close.
    static LibraryBookmarks system();
};

}
