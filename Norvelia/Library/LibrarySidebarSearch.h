#pragma once

#include "Norvelia/Library/LibraryEntry.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace Norvelia {

class Clock;
class LocalFolderLibrary;
class SidebarModel;
class SidebarTree;
class Timer;

// The search of the library sidebar: a pause after typing, one search at a time, and results applied only
// while their query is still the search field's. The outline shows no rows while a search runs. Main thread
// only.
class LibrarySidebarSearch : public QObject {
    Q_OBJECT

public:
    static constexpr const char16_t* searchingStatus = u"正在搜索…";
    static constexpr const char16_t* noMatchStatus = u"没有匹配的文稿";

    // The pause waits on `clock`, which outlives the search.
    LibrarySidebarSearch(LocalFolderLibrary& library, SidebarModel& model, SidebarTree& tree, Clock& clock,
        std::chrono::milliseconds delay, QObject* parent = nullptr);
    ~LibrarySidebarSearch() override;

    // Cancels the search under way, empties the outline and searches for the field's query after the pause,
    // or at once.
    void start(bool immediately);
    // Drops the search under way (or waiting for the pause) and its results.
    void cancel();

signals:
    // The library was asked for the files matching the query.
    void requested(const QString& query);
    // The text under the outline: searching, no match, a failure; none when rows stand alone.
    void statusChanged(const std::optional<QString>& text);

private:
    void run(const QString& query);
    void apply(const QString& query, const QFuture<QList<LibraryEntry>>& finished);

    LocalFolderLibrary& library;
    SidebarModel& model;
    SidebarTree& tree;
    const std::chrono::milliseconds delay;

    const std::unique_ptr<Timer> searchTimer;
    QString pendingQuery;
    QFuture<QList<LibraryEntry>> searchTask;
    QPointer<QObject> searchContext;
};

}
