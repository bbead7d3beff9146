#include "Norvelia/View/ScriptViewPainter.h"

#include "Norvelia/View/ScriptDocumentLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Kestrine;

namespace Norvelia::ScriptViewPainter {

namespace {

// Room between a scene number and the text, and above a heading for the rule.
constexpr qreal numberGap = 22;
constexpr qreal smallestNumberX = 8;
constexpr qreal ruleWidth = 32;
constexpr qreal bandAbove = 14;
constexpr qreal bandBelow = 6;

// The top (text coordinates) and height of the laid-out line that holds `position`; lays the text out up
// to its block first.
std::optional<QRectF> lineRect(QTextDocument& document, qsizetype position)
{
    const QTextBlock block = document.findBlock(int(position));
    if (!block.isValid())
        return std::nullopt;
    document.documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(int(position - block.position())) : QTextLine();
    if (!line.isValid())
        return std::nullopt;
    return QRectF(layout->position() + line.rect().topLeft(), line.rect().size());
}

// Whether the block that holds `position` ends above `y` (text coordinates), read from the running sums
// without laying it out: a heading above the painted band need not be laid out to be skipped.
bool endsAbove(const QTextDocument& document, qsizetype position, qreal y)
{
    const auto* layout = qobject_cast<const ScriptDocumentLayout*>(document.documentLayout());
    const QTextBlock block = document.findBlock(int(position));
    return layout && block.isValid() && layout->blockTop(block) + layout->blockHeight(block) < y;
}

}

void drawSceneNumbers(QPainter& painter, QTextDocument& document, const QList<ScriptLine>& scenes,
                      const ScriptStyleSheet& styleSheet, const QRectF& dirty, const Geometry& geometry)
{
    const qsizetype textLength = document.characterCount() - 1;
    // Scenes above the painted band are skipped: start one scene before the first text shown in it.
    const int firstShown = document.documentLayout()->hitTest(
        QPointF(geometry.textOrigin.x(), dirty.top() + geometry.scroll.y()), Qt::FuzzyHit);
    const auto firstAfter = std::partition_point(scenes.cbegin(), scenes.cend(), [&](const ScriptLine& scene) {
        return scene.bodyRange.location < firstShown;
    });
    qsizetype number = std::max<qsizetype>(firstAfter - scenes.cbegin() - 1, 0);

    const QFontMetricsF metrics(styleSheet.sceneNumberFont());
    painter.save();
    painter.setFont(styleSheet.sceneNumberFont());
    painter.setPen(styleSheet.sceneNumberColor());
    const qreal originX = geometry.textOrigin.x() - geometry.scroll.x();
    for (; number < scenes.size(); ++number) {
        const ScriptLine& scene = scenes[number];
        if (scene.bodyRange.location >= textLength)
            break;
        if (endsAbove(document, scene.bodyRange.location, dirty.top() + geometry.scroll.y() - bandBelow))
            continue;
        const std::optional<QRectF> line = lineRect(document, scene.bodyRange.location);
        if (!line)
            continue;
        const qreal y = line->top() - geometry.scroll.y();
        if (y - bandAbove > dirty.bottom())
            break;
        if (!QRectF(0, y - bandAbove, geometry.viewWidth, line->height() + bandAbove + bandBelow).intersects(dirty))
            continue;
        const QString label = QString::number(number + 1).rightJustified(2, u'0');
        const qreal width = metrics.horizontalAdvance(label);
        const qreal x = originX - width - numberGap;
        if (x >= smallestNumberX) {
            const QRectF box(std::floor(x), std::floor((line->height() - metrics.height()) / 2 + y + 1),
                             std::ceil(width) + 2, std::ceil(metrics.height()) + 2);
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, label);
        }
        if (number > 0)
            painter.fillRect(QRectF(originX + 2, std::floor(y - 10), ruleWidth, 1 / geometry.pixelRatio),
                             styleSheet.sceneRuleColor());
    }
    painter.restore();
}

void drawPlaceholder(QPainter& painter, QTextDocument& document, const QString& placeholder, const QFont& font,
                     const QColor& color, const Geometry& geometry)
{
    const std::optional<QRectF> line = lineRect(document, 0);
    const qreal top = line ? line->top() : geometry.textOrigin.y();
    const QPointF at = QPointF(geometry.textOrigin.x() + 2, top) - geometry.scroll;
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(at, QSizeF(geometry.viewWidth, QFontMetricsF(font).height() * 2)),
                     Qt::AlignLeft | Qt::AlignTop, placeholder);
    painter.restore();
}

}
