/*
 * Measures and draws a marker and its role name as one centred line of text. The bar reads the two
 * widths to plan its row and then picks the form through setShowsName, while the checked state
 * picks the colours and the weight of the name. The button draws a background of its own just for
 * hovering; the lit background comes from the bar behind it, so the two must agree on who paints
 * when.
 */
#include "Norvelia/Editor/MarkerButton.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Norvelia {

MarkerButton::MarkerButton(QString marker, QString name, QWidget* parent)
    : QAbstractButton(parent)
    , marker(std::move(marker))
    , name(std::move(name))
{
    // Without this setChecked would have no effect and the bar could not light the button.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(nameFont());
    // The parameters hide the members of the same name and have been moved from, so this-> is
    // needed to read the stored strings.
    setAccessibleName(this->marker + u" "_s + this->name);
}

QFont MarkerButton::symbolFont()
{
    return ViewFonts::monospacedFont(11.5, QFont::DemiBold);
}

QFont MarkerButton::nameFont()
{
    return ViewFonts::systemFont(12);
}

QFont MarkerButton::activeNameFont()
{
    return ViewFonts::systemFont(12, QFont::DemiBold);
}

qreal MarkerButton::expandedWidth() const
{
    // Measured in the normal weight although a checked button draws its name in DemiBold. The row
    // therefore does not shift when the light moves; the wider name uses up some of the padding.
    const qreal nameWidth = QFontMetricsF(nameFont()).horizontalAdvance(u" "_s + name);
    return std::ceil(nameWidth) + std::ceil(QFontMetricsF(symbolFont()).horizontalAdvance(marker)) + 16;
}

qreal MarkerButton::symbolWidth() const
{
    // A marker 7.1 wide gives 8 + 12 = 20 and is raised to 27, so short markers still get a usable
    // button.
    return std::max(std::ceil(QFontMetricsF(symbolFont()).horizontalAdvance(marker)) + 12, 27.0);
}

void MarkerButton::setShowsName(bool showsName)
{
    if (showsName == isShowingName)
        return;
    isShowingName = showsName;
    update();
}

// QAbstractButton calls this on a click before it emits clicked, and would toggle a checkable
// button. Left empty, it keeps the checked state in the hands of setChecked.
void MarkerButton::nextCheckState()
{
}

void MarkerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceShownBy(palette());
    // A checked button skips the hover fill, which would cover the highlight the bar has painted
    // beneath it.
    if (underMouse() && !isChecked()) {
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(border, AdaptivePalette::softFillColor().resolved(appearance));
        painter.strokePath(border, QPen(AdaptivePalette::subtleFillColor().resolved(appearance), 0.7));
    }

    const bool isActive = isChecked();
    const QFont titleFont = isActive ? activeNameFont() : nameFont();
    const QString nameText = u" "_s + name;
    const QFontMetricsF symbolMetrics(symbolFont());
    const QFontMetricsF nameMetrics(titleFont);
    const qreal symbolWidth = symbolMetrics.horizontalAdvance(marker);
    const qreal textWidth = symbolWidth + (isShowingName ? nameMetrics.horizontalAdvance(nameText) : 0);
    // Marker and name share one baseline, centred in the button as a whole.
    const qreal ascent = std::max(symbolMetrics.ascent(), isShowingName ? nameMetrics.ascent() : 0);
    // The name's font counts only while the name is shown, so a lone marker is centred by its own
    // metrics.
    const qreal descent = std::max(symbolMetrics.descent(), isShowingName ? nameMetrics.descent() : 0);
    // With height 26, ascent 11 and descent 3 the baseline lies at 6 + 11 = 17.
    const qreal baseline = (height() - ascent - descent) / 2 + ascent;
    const qreal left = (width() - textWidth) / 2;

    painter.setFont(symbolFont());
    painter.setPen(isActive ? AdaptivePalette::accentColor().resolved(appearance)
                            : AdaptivePalette::tertiaryInkColor().resolved(appearance));
    painter.drawText(QPointF(left, baseline), marker);
    if (isShowingName) {
        painter.setFont(titleFont);
        painter.setPen(isActive ? AdaptivePalette::inkColor().resolved(appearance)
                                : AdaptivePalette::secondaryInkColor().resolved(appearance));
        painter.drawText(QPointF(left + symbolWidth, baseline), nameText);
    }
}

void MarkerButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // Painting reads the hover state from underMouse, so entering and leaving must each ask for a
    // repaint.
    update();
}

void MarkerButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

}
