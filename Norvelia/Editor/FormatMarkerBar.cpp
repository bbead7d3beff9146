/*
 * Builds one button per entry of formatMarkers and uses the entry's row as the index into the
 * buttons and both width lists. A click leaves as onChoose and lights nothing; the light moves
 * when setCurrentRole is called. Each resize passes the measured widths to layoutMarkerBar and
 * stores the rule's position for painting. The bar paints the paper, the highlight behind the lit
 * button and the bottom rule, while the buttons paint their own text over it.
 */
#include "Norvelia/Editor/FormatMarkerBar.h"

#include "Norvelia/Editor/FormatMarkers.h"
#include "Norvelia/Editor/MarkerBarLayout.h"
#include "Norvelia/Editor/MarkerButton.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/ShortcutText.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

FormatMarkerBar::FormatMarkerBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"formatMarkerBar"_s);
    setAccessibleName(u"段落格式标记"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto& markers = formatMarkers();
    for (int row = 0; row < int(markers.size()); ++row) {
        const FormatMarker& marker = markers[size_t(row)];
        auto* button = new MarkerButton(marker.marker, roleTitle(marker.role), this);
        button->setObjectName(u"marker."_s + lineRoleRawValue(marker.role));
        const QString title = roleTitle(marker.role);
        const HoverHint::Spec hint{title, u"设为"_s + title + u"（示例："_s + marker.example + u"）"_s,
                                   shortcutText(marker.shortcut)};
        // The hint is captured by value because the callback outlives this constructor.
        installHoverHint(button, [hint] { return std::optional(hint); });
        // The row is captured by value, so buttons must not be reordered after construction.
        connect(button, &QAbstractButton::clicked, this, [this, row] { choose(row); });
        buttons.append(button);
        // Measured once, as a button's marker and name are const; both lists must grow in step
        // with the buttons.
        expandedWidths.append(button->expandedWidth());
        symbolWidths.append(button->symbolWidth());
    }
}

void FormatMarkerBar::setCurrentRole(std::optional<LineRole> newRole)
{
    // Moving the caret between lines of the same role ends here, without a repaint.
    if (newRole == role)
        return;
    const std::optional<int> oldRow = formatMarkerRow(role);
    role = newRole;
    if (oldRow)
        buttons[*oldRow]->setChecked(false);
    // A role without a button, or no role, gives no row, and the whole bar stays unlit.
    if (const std::optional<int> newRow = formatMarkerRow(role))
        buttons[*newRow]->setChecked(true);
    // The highlight belongs to the bar's own painting, so repainting the two buttons would not
    // move it.
    update();
}

QSize FormatMarkerBar::sizeHint() const
{
    // The width of 0 sets no lower limit, so the bar can shrink with the window and the layout
    // adapts.
    return {0, barHeight};
}

QSize FormatMarkerBar::minimumSizeHint() const
{
    return {0, barHeight};
}

void FormatMarkerBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutButtons();
}

void FormatMarkerBar::choose(int row)
{
    // With the caret on a scene line, a press on the dialogue button finds dialogue != scene and
    // stays dark until setCurrentRole arrives.
    const LineRole chosen = formatMarkers()[size_t(row)].role;
    // Only the window's answer, a new currentRole, lights a button.
    buttons[row]->setChecked(chosen == role);
    emit onChoose(chosen);
}

void FormatMarkerBar::layOutButtons()
{
    const std::optional<MarkerBarLayout> layout = layoutMarkerBar(width(), height(), expandedWidths, symbolWidths);
    // A bar without width keeps its former frames, and namesShown stays none if there was no
    // layout before.
    if (!layout)
        return;
    for (int row = 0; row < buttons.size(); ++row) {
        buttons[row]->setShowsName(layout->showsNames);
        buttons[row]->setGeometry(layout->buttonFrames[row].toRect());
    }
    namesShown = layout->showsNames;
    ruleInset = layout->ruleInset;
    ruleLength = layout->ruleLength;
    update();
}

QRectF FormatMarkerBar::ruleRect() const
{
    const qreal pixel = 1.0 / devicePixelRatioF();
    return {ruleInset, height() - pixel, ruleLength, pixel};
}

void FormatMarkerBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const Appearance appearance = appearanceShownBy(palette());
    painter.fillRect(event->rect().intersected(rect()), AdaptivePalette::paperColor().resolved(appearance));

    painter.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<int> litRow = formatMarkerRow(role)) {
        // The half-pixel inset keeps the 0.7 wide stroke, which reaches 0.35 outside its path,
        // within the button's frame.
        const QRectF frame = QRectF(buttons[*litRow]->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath highlight;
        highlight.addRoundedRect(frame, 7, 7);
        painter.fillPath(highlight, AdaptivePalette::accentTintColor().resolved(appearance));
        painter.strokePath(highlight, QPen(AdaptivePalette::accentColor().resolved(appearance, 0.22), 0.7));
        QPainterPath underline;
        underline.addRoundedRect(QRectF(frame.center().x() - 7, frame.bottom() - 2, 14, 2), 1, 1);
        painter.fillPath(underline, AdaptivePalette::accentColor().resolved(appearance));
    }
    // Without antialiasing the hairline is not blended over neighbouring pixel rows.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(ruleRect(), AdaptivePalette::subtleFillColor().resolved(appearance));
}

}
