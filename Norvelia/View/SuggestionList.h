#pragma once

#include "Norvelia/View/WritingSuggestions.h"

#include <QFrame>

namespace Norvelia {

// The completion list under the caret: one row per option (its label, then its hint, smaller), the current
// row highlighted. It never takes the focus: the script view keeps the keys and moves `current`; a click on
// a row picks it (picked). A list shows one offer and is thrown away with it.
class SuggestionList : public QFrame {
    Q_OBJECT

public:
    static constexpr int listWidth = 214;
    static constexpr int rowHeight = 27;
    static constexpr int inset = 5;

    explicit SuggestionList(QList<WritingSuggestions::Option> items, QWidget* parent = nullptr);

    const QList<WritingSuggestions::Option>& items() const { return rows; }
    int current() const { return currentRow; }
    void setCurrent(int row);
    // The row's rectangle in the list.
    QRect rowRect(int row) const;

signals:
    // The author clicked the row.
    void picked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int rowAt(QPoint position) const;

    const QList<WritingSuggestions::Option> rows;
    int currentRow = 0;
};

}
