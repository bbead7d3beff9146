/*
 * Shows a row of equally wide text tabs with a short accent bar under the selected one. Each tab
 * is a button that reports its index to click, which stores the selection, restyles the buttons,
 * repaints the bar and then emits onSelect. The buttons draw their titles, while the control
 * itself draws the hairline and the bar below them.
 */
#include "Norvelia/Editor/OutlineTabControl.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Norvelia {

namespace {

// One tab: its title centred, in the look the control gives it.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString& title, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(title);
        // Clicking a tab leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void setSelectedLook(bool isSelected)
    {
        isSelectedLook = isSelected;
        setFont(ViewFonts::systemFont(12.5, isSelected ? QFont::DemiBold : QFont::Normal));
        update();
    }

    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Appearance appearance = appearanceShownBy(palette());
        painter.setPen(isSelectedLook ? AdaptivePalette::inkColor().resolved(appearance)
                                      : AdaptivePalette::secondaryInkColor().resolved(appearance));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool isSelectedLook = false;
};

}

OutlineTabControl::OutlineTabControl(const QList<Tab>& tabs, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    // The 2 pixels at the bottom keep the buttons clear of the bar, which is 2 high.
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(4);
    for (int index = 0; index < tabs.size(); ++index) {
        auto* button = new TabButton(tabs[index].title, this);
        installHoverHint(button, [hint = tabs[index].hint] { return std::optional(hint); });
        // The index is captured by value, since the loop variable is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, index] { click(index); });
        row->addWidget(button, 1);
        tabButtons.append(button);
    }
    refreshButtonStyles();
}

void OutlineTabControl::click(int index)
{
    // A click on the tab already selected emits nothing.
    if (index == selected)
        return;
    selected = index;
    refreshButtonStyles();
    update();
    emit onSelect(index);
}

void OutlineTabControl::refreshButtonStyles()
{
    // The cast holds because the constructor fills the list with TabButton objects.
    for (int index = 0; index < tabButtons.size(); ++index)
        static_cast<TabButton*>(tabButtons[index])->setSelectedLook(index == selected);
}

void OutlineTabControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = appearanceShownBy(palette());
    // One device pixel in logical units, 0.5 at a ratio of 2, keeps the line as thin as the screen
    // allows.
    const qreal pixel = 1.0 / devicePixelRatioF();
    painter.fillRect(QRectF(0, height() - pixel, width(), pixel), AdaptivePalette::subtleFillColor().resolved(appearance));
    // Without tabs there is no button to place the bar under.
    if (selected >= tabButtons.size())
        return;
    const QRect button = tabButtons[selected]->geometry();
    // A tab 50 wide gets a bar of 24; one 100 wide would get 48 and is held to 32.
    const qreal indicatorWidth = std::min(0.48 * button.width(), 32.0);
    QPainterPath indicator;
    // QRect::center() gives whole pixels, so a button 51 wide at x 0 reports 25, and the added 0.5
    // gives its true middle, 25.5.
    indicator.addRoundedRect(QRectF(button.center().x() + 0.5 - indicatorWidth / 2, height() - 2, indicatorWidth, 2), 1, 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(indicator, AdaptivePalette::accentColor().resolved(appearance));
}

}
