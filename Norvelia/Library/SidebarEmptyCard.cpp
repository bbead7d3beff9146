/*
 * Builds the card with an icon, three buttons and a caption, and paints a dashed, rounded frame
 * behind them. All colours come from one look: the constructor applies the default, and each later
 * setLook recolours the children and repaints the frame.
 */
#include "Norvelia/Library/SidebarEmptyCard.h"

#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Library/SidebarSymbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

QPushButton* makeCardButton(const QString& title, const QString& identifier, const QFont& font, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(identifier);
    button->setFlat(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    // Buttons take their text colour from ButtonText and labels from WindowText; setting both lets
    // one helper serve either.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}

SidebarEmptyCard::SidebarEmptyCard(QWidget* parent)
    : QWidget(parent)
    , icon(new QLabel(this))
    , newScreenplay(makeCardButton(u"新建剧本"_s, u"library.emptyNewFile"_s, ViewFonts::systemFont(12, QFont::DemiBold), this))
    , newNote(makeCardButton(u"新建笔记"_s, u"library.emptyNewNote"_s, ViewFonts::systemFont(12, QFont::Medium), this))
    , addFolder(makeCardButton(u"添加文件夹…"_s, u"library.emptyAdd"_s, ViewFonts::systemFont(11.5, QFont::Medium), this))
    , caption(new QLabel(u"新建剧本或添加本地目录"_s, this))
{
    icon->setAlignment(Qt::AlignCenter);
    caption->setFont(ViewFonts::systemFont(11));
    caption->setAlignment(Qt::AlignHCenter);
    caption->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(newScreenplay);
    buttons->addWidget(newNote);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 16, 12, 16);
    stack->setSpacing(6);
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    stack->addLayout(buttons);
    stack->setAlignment(buttons, Qt::AlignHCenter);
    stack->addWidget(addFolder, 0, Qt::AlignHCenter);
    stack->addWidget(caption);
    // Runs last, since it colours children that must exist by then.
    setLook(look);
}

void SidebarEmptyCard::setLook(const SidebarLook& newLook)
{
    look = newLook;
    // The pixmap has its colour drawn in, so a new look needs a new one.
    icon->setPixmap(sidebarSymbolIcon(SidebarSymbol::documentWithPlus, look.secondaryInk, 18).pixmap(18, 18));
    setTextColor(newScreenplay, look.accent);
    setTextColor(newNote, look.ink);
    setTextColor(addFolder, look.secondaryInk);
    setTextColor(caption, look.secondaryInk);
    // The frame is painted from the look and not from a palette, so it needs its own repaint.
    update();
}

void SidebarEmptyCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = look.softFill;
    // Scales the look's own opacity: 0.5 would become 0.175.
    fill.setAlphaF(fill.alphaF() * 0.35f);
    QColor stroke = look.hairline;
    stroke.setAlphaF(stroke.alphaF() * 0.65f);
    // At a width of 0.8 the pattern is 5 and 3.75 pen widths, which gives dashes of 4 and gaps of
    // 3.
    QPen pen(stroke, 0.8);
    // The dash pattern counts in pen widths.
    pen.setDashPattern({4 / 0.8, 3 / 0.8});
    painter.setPen(pen);
    painter.setBrush(fill);
    // The stroke reaches 0.4 beyond its path, so an inset of 0.75 keeps it whole inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
}

}
