#include "Norvelia/Library/LibrarySidebar.h"

#include "Norvelia/Library/LibraryTasks.h"
#include "Norvelia/Library/LocalFolderLibrary.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarOutlineView.h"
#include "Norvelia/Library/SidebarSearch.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

using namespace Qt::StringLiterals;

// The search of the library sidebar: a pause after typing, one search at a time, and results applied only
// while their query is still the field's.

namespace Norvelia {

QString LibrarySidebar::query() const
{
    return search->text().trimmed();
}

void LibrarySidebar::searchTextEdited()
{
    if (queryStands())
        startSearch(false);
    else
        showLibraryTree();
}

void LibrarySidebar::startSearch(bool immediately)
{
    cancelSearch();
    const QString current = query();
    {
        const QScopedValueRollback guard(rebuilding, true);
        model->showResults({});
    }
    setStatus(QString::fromUtf16(searchingStatus));
    if (immediately) {
        runSearch(current);
    } else {
        pendingQuery = current;
        searchTimer.start(searchDelay);
    }
}

void LibrarySidebar::runSearch(const QString& searched)
{
    emit searchRequested(searched);
    searchTask = library.search(searched);
    // The completion belongs to this search: cancelling the search takes it away with it.
    auto* context = new QObject(this);
    searchContext = context;
    LibraryTasks::whenFinished(searchTask, context, [this, searched](const QFuture<QList<LibraryEntry>>& finished) {
        applySearch(searched, finished);
    });
}

void LibrarySidebar::applySearch(const QString& searched, const QFuture<QList<LibraryEntry>>& finished)
{
    const LibraryOutcome<QList<LibraryEntry>> outcome = LibraryOutcome<QList<LibraryEntry>>::of(finished);
    if (outcome.isCancelled() || query() != searched)
        return;
    if (outcome.error) {
        setStatus(u"搜索失败："_s + outcome.error->description());
        return;
    }
    model->showResults(SidebarSearch::searchHits(*outcome.value, model->roots()));
    setStatus(model->results().empty() ? std::optional(QString::fromUtf16(noMatchStatus)) : std::nullopt);
    selectActiveFileRow();
}

void LibrarySidebar::cancelSearch()
{
    searchTimer.stop();
    searchTask.cancel();
    delete searchContext;
}

void LibrarySidebar::setStatus(const std::optional<QString>& text)
{
    status->setText(text.value_or(QString()));
    status->setToolTip(text.value_or(QString()));
    status->setVisible(text.has_value());
    layoutViews();
}

bool LibrarySidebar::handleSearchKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Down: {
        const QModelIndex first = model->index(0, 0);
        if (!first.isValid())
            return false;
        outlineView->setFocus(Qt::OtherFocusReason);
        const QModelIndexList selected = outlineView->selectionModel()->selectedRows();
        selectRow(selected.isEmpty() || selected.first() == first ? first : selected.first());
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!queryStands() || model->results().empty())
            return false;
        activateItem(*model->results().front());
        return true;
    case Qt::Key_Escape:
        if (!queryStands())
            return false;
        search->clear();
        showLibraryTree();
        return true;
    default:
        return false;
    }
}

}
