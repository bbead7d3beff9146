#pragma once

#include "Norvelia/Editor/NavigatorEntry.h"

#include <QAbstractListModel>
#include <QList>

namespace Norvelia {

// The rows the scene navigator's list shows: the current tab's entries after filtering. A new list that
// looks the same row by row replaces the old one silently (positions move as the author types), so the
// list is reset only when something shown changed.
class NavigatorModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    const QList<NavigatorEntry>& entries() const { return rows; }
    const NavigatorEntry* entryAt(int row) const;

    // Takes the new rows; true when they looked different and the model was reset.
    bool setEntries(QList<NavigatorEntry> entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<NavigatorEntry> rows;
};

}
