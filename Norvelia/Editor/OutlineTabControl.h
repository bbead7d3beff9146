#pragma once

#include "Norvelia/Kit/HoverHint.h"

#include <QList>
#include <QWidget>


class QAbstractButton;

namespace Norvelia {

// The navigator's tab strip: equal-width text tabs over a hairline, the selected one in the semibold ink
// with a short accent bar under it, each tab with its hover card. Only a click on another tab changes the
// selection.
class OutlineTabControl : public QWidget {
    Q_OBJECT

public:
    struct Tab {
        QString title;
        HoverHint::Spec hint;
    };

    explicit OutlineTabControl(const QList<Tab>& tabs, QWidget* parent = nullptr);

    int selectedIndex() const { return selected; }
    const QList<QAbstractButton*>& buttons() const { return tabButtons; }

signals:
    // Another tab was clicked and is selected now.
    void onSelect(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void click(int index);
    void refreshButtonStyles();

    QList<QAbstractButton*> tabButtons;
    int selected = 0;
};

}
