/*
 * Runs one search for the sidebar's query and puts its hits into the model. start() empties the
 * outline and arms the timer or calls run() at once; run() asks the library and leaves a
 * completion that ends in apply(), which drops outdated answers. Each new start cancels the one
 * before, so timer, task and completion belong to a single query.
 */
#include "Norvelia/Library/LibrarySidebarSearch.h"

#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Library/LibraryTasks.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarSearch.h"
#include "Norvelia/Library/SidebarTree.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

LibrarySidebarSearch::LibrarySidebarSearch(LocalFolderLibrary& library, SidebarModel& model, SidebarTree& tree,
    Clock& clock, std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent)
    , library(library)
    , model(model)
    , tree(tree)
    , delay(delay)
    , searchTimer(clock.makeTimer(Timer::Kind::singleShot, [this] { run(pendingQuery); }))
{
}

LibrarySidebarSearch::~LibrarySidebarSearch()
{
    cancel();
}

void LibrarySidebarSearch::start(bool immediately)
{
    cancel();
    const QString current = tree.query();
    tree.clearForResults();
    emit statusChanged(QString::fromUtf16(searchingStatus));
    if (immediately) {
        run(current);
    } else {
        pendingQuery = current;
        searchTimer->start(delay);
    }
}

void LibrarySidebarSearch::run(const QString& searched)
{
    emit requested(searched);
    searchTask = library.search(searched);
    // The completion belongs to this search: cancelling the search takes it away with it.
    auto* context = new QObject(this);
    searchContext = context;
    LibraryTasks::whenFinished(searchTask, context, [this, searched](const QFuture<QList<LibraryEntry>>& finished) {
        apply(searched, finished);
    });
}

void LibrarySidebarSearch::apply(const QString& searched, const QFuture<QList<LibraryEntry>>& finished)
{
    const LibraryOutcome<QList<LibraryEntry>> outcome = LibraryOutcome<QList<LibraryEntry>>::of(finished);
    // Typing may have moved on since the request: an answer for "ab" is dropped once the field
    // holds "abc".
    if (outcome.isCancelled() || tree.query() != searched)
        return;
    if (outcome.error) {
        emit statusChanged(u"搜索失败："_s + outcome.error->description());
        return;
    }
    model.showResults(SidebarSearch::searchHits(*outcome.value, model.roots()));
    emit statusChanged(model.results().empty() ? std::optional(QString::fromUtf16(noMatchStatus)) : std::nullopt);
    tree.selectActiveFileRow();
}

void LibrarySidebarSearch::cancel()
{
    searchTimer->stop();
    searchTask.cancel();
    // Cancelling the future is not enough, since a cancelled one finishes too and would still
    // reach apply(). Deleting the context removes the watcher with it; the QPointer then reads
    // null, so a second cancel is harmless.
    delete searchContext;
}

}
