/*
 * Serves the navigator's rows to a Qt view and resets it when setEntries brings rows that look
 * different.
 */
#include "Norvelia/Editor/NavigatorModel.h"

#include "Norvelia/Editor/NavigatorLists.h"

namespace Norvelia {

const NavigatorEntry* NavigatorModel::entryAt(int row) const
{
    if (row < 0 || row >= rows.size())
        return nullptr;
    // The pointer leads into the model's own list, so it must not be kept across a call to
    // setEntries.
    return &rows[row];
}

bool NavigatorModel::setEntries(QList<NavigatorEntry> entries)
{
    if (navigatorRowsLookSame(rows, entries)) {
        // The rows are stored even when they look alike, because their locations and occurrences
        // may have changed.
        rows = std::move(entries);
        return false;
    }
    beginResetModel();
    rows = std::move(entries);
    endResetModel();
    return true;
}

int NavigatorModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no rows under a row, so a valid parent gets zero.
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant NavigatorModel::data(const QModelIndex& index, int role) const
{
    const NavigatorEntry* entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return entry->title;
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return navigatorTooltip(*entry);
    default:
        return {};
    }
}

}
