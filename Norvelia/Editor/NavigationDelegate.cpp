/*
 * Lays out and paints the navigator's rows, and tells the view how tall a row is and where its
 * next button lies. All three go through NavigationCellLayout::make, which measures the texts in
 * the fonts of the row's kind, so painting, row height and hit testing agree as long as they are
 * given the same width. No layout is kept: each call looks the entry up through entryOf and
 * measures it again. The font and text helpers are shared by make and paint, and a part measured
 * with one font must be drawn with the same one.
 */
#include "Norvelia/Editor/NavigationDelegate.h"

#include "Norvelia/Editor/NavigatorModel.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The gap goes with its part: a number, button or position text that is not shown takes no gap
// from the title either.
constexpr qreal spacing = 6;
// Narrower numbers still take this width, so the titles beside them begin at the same x.
constexpr qreal minimumNumberWidth = 18;
constexpr int maximumTitleLines = 2;

QFont numberFont()
{
    return ViewFonts::systemFont(11, QFont::DemiBold);
}

QFont positionFont()
{
    return ViewFonts::systemFont(10.5);
}

QFont nextButtonFont()
{
    return ViewFonts::systemFont(10.5, QFont::Medium);
}

QFont titleFont(NavigatorEntryKind kind)
{
    if (kind == NavigatorEntryKind::episode)
        return ViewFonts::systemFont(11.5, QFont::DemiBold);
    if (navigatorTagKind(kind))
        return ViewFonts::systemFont(12.5, QFont::Medium);
    return ViewFonts::systemFont(12.5);
}

bool showsNumber(const NavigatorEntry& entry)
{
    return entry.kind == NavigatorEntryKind::scene || entry.isTagged();
}

bool showsPosition(const NavigatorEntry& entry)
{
    return entry.kind == NavigatorEntryKind::character || entry.isTagged();
}

QString nextButtonTitle(const NavigatorEntry& entry)
{
    if (entry.kind == NavigatorEntryKind::character)
        return u"下一场"_s;
    // A tagged name that does not occur in the text has nowhere to step to, so it gets no button.
    if (entry.isTagged() && entry.count > 0)
        return u"下一处"_s;
    return {};
}

// The title wrapped to the width, its last line cut with an ellipsis when it runs on.
QStringList wrappedTitle(const QString& title, const QFont& font, qreal width)
{
    QTextLayout layout(title, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width can be zero or negative when the side parts fill a narrow row, so the layout
        // is given at least one pixel.
        line.setLineWidth(std::max(width, 1.0));
        // With a limit of 2, index 1 is the last line. It takes the whole rest of the title rather
        // than the part that fits, so that elidedText sees the overrun and adds the ellipsis; a
        // rest that fits stays as it is.
        if (lines.size() == maximumTitleLines - 1) {
            const QString rest = title.mid(line.textStart());
            lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(title.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // At least one line comes back, which keeps the line count minus one in make from going below
    // zero.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

QColor numberColor(NavigatorEntryKind kind, Appearance appearance)
{
    switch (kind) {
    case NavigatorEntryKind::taggedCharacter:
        return AdaptivePalette::characterTintColor().resolved(appearance);
    case NavigatorEntryKind::taggedProp:
        return AdaptivePalette::propTintColor().resolved(appearance);
    case NavigatorEntryKind::taggedScene:
        return AdaptivePalette::sceneTintColor().resolved(appearance);
    default:
        return AdaptivePalette::accentColor().resolved(appearance);
    }
}

}

// Takes room from both ends: the number from the left, the button and then the position text from
// the right, and the title gets the rest. In a row 200 wide at x 0 the content runs from 10 to
// 194. A number 14 wide is given 18 and moves the title to 34; a button 30 wide starts at 164 and
// moves the right edge to 158. The height of rowRect has no effect on the result.
NavigationCellLayout NavigationCellLayout::make(const NavigatorEntry& entry, const QRectF& rowRect)
{
    NavigationCellLayout layout;
    const QRectF content = rowRect.adjusted(10, 6, -6, -6);
    const QFont title = titleFont(entry.kind);
    const QFontMetricsF titleMetrics(title);
    qreal ascent = titleMetrics.ascent();
    qreal descent = titleMetrics.descent();
    qreal left = content.left();
    qreal right = content.right();

    if (showsNumber(entry)) {
        const QFontMetricsF metrics(numberFont());
        const qreal width = std::max(std::ceil(metrics.horizontalAdvance(entry.number)), minimumNumberWidth);
        layout.number = QRectF(left, content.top(), width, metrics.height());
        left += width + spacing;
        // The parts share one baseline, so the larger ascent of title and number sets how far
        // below the top it lies.
        ascent = std::max(ascent, metrics.ascent());
    }
    if (const QString buttonTitle = nextButtonTitle(entry); !buttonTitle.isEmpty()) {
        const QFontMetricsF metrics(nextButtonFont());
        const qreal width = std::ceil(metrics.horizontalAdvance(buttonTitle));
        layout.nextButton = QRectF(right - width, content.top(), width, metrics.height());
        right -= width + spacing;
    }
    if (showsPosition(entry)) {
        const QFontMetricsF metrics(positionFont());
        const qreal width = std::ceil(metrics.horizontalAdvance(navigatorPositionText(entry)));
        layout.position = QRectF(right - width, content.top(), width, metrics.height());
        right -= width + spacing;
    }

    layout.titleLines = wrappedTitle(entry.title, title, right - left);
    // With line spacing 16, ascent 12 and descent 4, a two-line title is 16 + 12 + 4 = 32 high,
    // and the 6 pixels of padding above and below make the row 44.
    const qreal titleHeight = titleMetrics.lineSpacing() * qreal(layout.titleLines.size() - 1) + ascent + descent;
    layout.title = QRectF(left, content.top(), std::max(right - left, 0.0), titleHeight);
    layout.baseline = content.top() + ascent;
    layout.height = std::ceil(titleHeight + 12);
    // The button is as tall as the title, so a two-line row's button is easy to hit.
    if (layout.nextButton)
        layout.nextButton->setHeight(titleHeight);
    return layout;
}

NavigationDelegate::NavigationDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , view(view)
{
}

const NavigatorEntry* NavigationDelegate::entryOf(const QModelIndex& index) const
{
    // The cast gives null for a model of another class and for an invalid index, which has no
    // model.
    const auto* model = qobject_cast<const NavigatorModel*>(index.model());
    return model ? model->entryAt(index.row()) : nullptr;
}

void NavigationDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const NavigatorEntry* entry = entryOf(index);
    if (!entry)
        return;
    const Appearance appearance = appearanceShownBy(option.palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_Selected) {
        const QRectF selection = QRectF(option.rect).adjusted(1, 1, -1, -1);
        QPainterPath tint;
        tint.addRoundedRect(selection, 6, 6);
        painter->fillPath(tint, AdaptivePalette::accentTintColor().resolved(appearance));
        QPainterPath bar;
        // The bar covers 3 to 5 pixels from the row's left edge, clear of the content that starts
        // at 10.
        bar.addRoundedRect(QRectF(selection.left() + 2, selection.center().y() - 6, 2, 12), 1, 1);
        painter->fillPath(bar, AdaptivePalette::accentColor().resolved(appearance));
    }

    const NavigationCellLayout layout = NavigationCellLayout::make(*entry, option.rect);
    if (layout.number) {
        painter->setFont(numberFont());
        painter->setPen(numberColor(entry->kind, appearance));
        const qreal width = QFontMetricsF(numberFont()).horizontalAdvance(entry->number);
        // Numbers are right-aligned in their column: one 12 wide in a column of 18 starts 6 pixels
        // in.
        painter->drawText(QPointF(layout.number->right() - width, layout.baseline), entry->number);
    }

    const QFont title = titleFont(entry->kind);
    painter->setFont(title);
    painter->setPen(entry->kind == NavigatorEntryKind::episode
                        ? AdaptivePalette::secondaryInkColor().resolved(appearance)
                        : AdaptivePalette::inkColor().resolved(appearance));
    const qreal lineSpacing = QFontMetricsF(title).lineSpacing();
    for (int line = 0; line < layout.titleLines.size(); ++line)
        painter->drawText(QPointF(layout.title.left(), layout.baseline + line * lineSpacing), layout.titleLines[line]);

    if (layout.position) {
        painter->setFont(positionFont());
        painter->setPen(AdaptivePalette::secondaryInkColor().resolved(appearance));
        painter->drawText(QPointF(layout.position->left(), layout.baseline), navigatorPositionText(*entry));
    }
    if (layout.nextButton) {
        painter->setFont(nextButtonFont());
        painter->setPen(AdaptivePalette::accentColor().resolved(appearance));
        painter->drawText(QPointF(layout.nextButton->left(), layout.baseline), nextButtonTitle(*entry));
    }
    painter->restore();
}

QSize NavigationDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const NavigatorEntry* entry = entryOf(index);
    const int width = view->viewport()->width();
    if (!entry)
        return {width, 32};
    // A rectangle of zero height is enough here, since make derives the height from the wrapped
    // title; the width must be the real one, because it decides the wrapping.
    return {width, int(NavigationCellLayout::make(*entry, QRectF(0, 0, width, 0)).height)};
}

std::optional<QRectF> NavigationDelegate::nextButtonRect(const QModelIndex& index) const
{
    const NavigatorEntry* entry = entryOf(index);
    if (!entry)
        return std::nullopt;
    // visualRect is in viewport coordinates and make keeps that origin, so callers can compare the
    // result with a mouse position directly.
    return NavigationCellLayout::make(*entry, view->visualRect(index)).nextButton;
}

}
