/*
 * Lays out and paints a hover card in two stages. fill() stores the spec and appearance, cuts the
 * title to the room left by the key cap, wraps the detail through layOutDetail() and resizes the
 * widget. paintEvent() then draws from those stored results, so fill() must run before the card is
 * shown. Both derive the title row's height from the same title and key cap sizes and use the same
 * paddings, so a change to the arithmetic in one has to be made in the other.
 */
#include "Norvelia/Kit/HoverHintCard.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

constexpr int paddingTop = 8;
constexpr int paddingSide = 10;
constexpr int titleSpacing = 7;
constexpr int rowSpacing = 3;
constexpr qreal detailWidth = 232;

}

HoverHintCard::HoverHintCard()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , titleFont(ViewFonts::systemFont(12, QFont::DemiBold))
    , keycapFont(ViewFonts::monospacedFont(10.5, QFont::DemiBold))
    , detailFont(ViewFonts::systemFont(11))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(u"hoverHintCard"_s);
}

QSize HoverHintCard::keycapSize() const
{
    if (shown.shortcut.isEmpty())
        return {};
    const QFontMetricsF metrics(keycapFont);
    // Fractional text sizes are rounded up so the shortcut is not clipped; the cap adds 5 px on
    // each side and is at least 18 px high.
    return QSize(int(std::ceil(metrics.horizontalAdvance(shown.shortcut))) + 10,
                 std::max(18, int(std::ceil(metrics.height())) + 4));
}

void HoverHintCard::fill(const HoverHint::Spec& spec, Appearance newAppearance)
{
    shown = spec;
    appearance = newAppearance;
    const QFontMetricsF titleMetrics(titleFont);
    const QSize keycap = keycapSize();
    const int keycapWidth = keycap.isEmpty() ? 0 : keycap.width() + titleSpacing;
    // With a 50 px key cap the title gets 260 - 20 - 57 = 183 px; without one, 240 px.
    const int titleRoom = largestWidth - 2 * paddingSide - keycapWidth;
    const int naturalTitle = int(std::ceil(titleMetrics.horizontalAdvance(spec.title)));
    titleText = naturalTitle > titleRoom ? titleMetrics.elidedText(spec.title, Qt::ElideRight, titleRoom) : spec.title;
    titleSize = QSize(std::min(naturalTitle, titleRoom), int(std::ceil(titleMetrics.height())));
    layOutDetail(detailWidth);
    const int rowHeight = std::max(titleSize.height(), keycap.height());
    const int contentWidth = std::max(titleSize.width() + keycapWidth, detailSize.width());
    // A 15 px title beside an 18 px cap over a 28 px detail gives 8 + 18 + 3 + 28 + 8 = 65 px;
    // without a detail the row spacing goes too, leaving 34 px.
    const int height = paddingTop + rowHeight + (detailSize.isEmpty() ? 0 : rowSpacing + detailSize.height()) + paddingTop;
    resize(std::min(contentWidth + 2 * paddingSide, largestWidth), height);
    update();
}

void HoverHintCard::layOutDetail(qreal width)
{
    // A null layout and an empty size mean no detail: fill() then leaves out its space and
    // paintEvent() its drawing.
    detailLayout.reset();
    detailSize = QSize();
    if (shown.detail.isEmpty())
        return;
    // Every line is shown: a card that cuts its explanation short leaves the author without the rest.
    detailLayout = std::make_unique<QTextLayout>(shown.detail, detailFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    detailLayout->setTextOption(option);
    detailLayout->beginLayout();
    qreal y = 0;
    qreal widest = 0;
    for (QTextLine line = detailLayout->createLine(); line.isValid(); line = detailLayout->createLine()) {
        // The width comes first, since it decides which text the line takes and so its height and
        // where the next one starts.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    detailLayout->endLayout();
    detailSize = QSize(int(std::ceil(widest)), int(std::ceil(y)));
}

void HoverHintCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards keeps the antialiased 0.8 px outline inside the widget's edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(bounds, 9, 9);
    painter.fillPath(outline, AdaptivePalette::cardColor().resolved(appearance));
    painter.setPen(QPen(AdaptivePalette::hairlineColor().resolved(appearance, 0.95), 0.8));
    painter.drawPath(outline);

    const QSize keycap = keycapSize();
    const int rowHeight = std::max(titleSize.height(), keycap.height());
    painter.setFont(titleFont);
    painter.setPen(AdaptivePalette::inkColor().resolved(appearance));
    // The shorter of title and cap is centred in the row: a 15 px title in an 18 px row starts 1
    // px down, by integer division.
    const QRect titleRect(paddingSide, paddingTop + (rowHeight - titleSize.height()) / 2, titleSize.width() + 1,
                          titleSize.height());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, titleText);

    if (!keycap.isEmpty()) {
        const QRectF cap(titleRect.left() + titleSize.width() + titleSpacing, paddingTop + (rowHeight - keycap.height()) / 2,
                         keycap.width(), keycap.height());
        const QRectF capBounds = cap.adjusted(0.4, 0.4, -0.4, -0.4);
        QPainterPath capOutline;
        capOutline.addRoundedRect(capBounds, 4.5, 4.5);
        painter.fillPath(capOutline, AdaptivePalette::accentTintColor().resolved(appearance));
        painter.setPen(QPen(AdaptivePalette::accentColor().resolved(appearance, 0.28), 0.7));
        painter.drawPath(capOutline);
        painter.setFont(keycapFont);
        painter.setPen(AdaptivePalette::accentColor().resolved(appearance));
        painter.drawText(cap, Qt::AlignCenter, shown.shortcut);
    }

    if (detailLayout) {
        painter.setPen(AdaptivePalette::secondaryInkColor().resolved(appearance));
        detailLayout->draw(&painter, QPointF(paddingSide, paddingTop + rowHeight + rowSpacing));
    }
}

}
