/*
 * Lays out one card and paints its rounded background. The constructor draws the icon once through
 * refreshSymbol, and changeEvent repeats that on a palette change, because a pixmap keeps the
 * colours it was drawn with. paintEvent needs no such step: it works out the appearance from the
 * palette at each paint.
 */
#include "Norvelia/App/OnboardingCardView.h"

#include "Norvelia/App/PaletteLabel.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/SymbolCanvas.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Norvelia {

OnboardingCardView::OnboardingCardView(const QString& iconName, VoiceSymbol fallbackSymbol, const QString& title,
    const QString& text, QWidget* parent)
    : QWidget(parent)
    , iconName(iconName)
    , fallbackSymbol(fallbackSymbol)
    , symbol(new QLabel(this))
{
    symbol->setFixedSize(24, 24);
    symbol->setAlignment(Qt::AlignCenter);
    refreshSymbol();

    QLabel* titleLabel =
        paletteLabel(title, ViewFonts::systemFont(13.5, QFont::DemiBold), AdaptivePalette::inkColor(), this);
    QLabel* textLabel = paletteLabel(text, ViewFonts::systemFont(12), AdaptivePalette::secondaryInkColor(), this);
    textLabel->setWordWrap(true);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(titleLabel);
    texts->addWidget(textLabel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // Top alignment keeps the icon beside the title when the text wraps to several lines; the
    // stretch of 1 gives the texts the remaining width.
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

void OnboardingCardView::refreshSymbol()
{
    const QColor accent = AdaptivePalette::accentColor().in(palette());
    const QIcon fallback = symbolIcon(18, [this, accent](QPainter& painter, const QRectF& box) {
        paintVoiceSymbol(painter, fallbackSymbol, box, accent);
    });
    // The fallback is used only where the theme lacks iconName, so the accent never recolours a
    // theme's icon.
    symbol->setPixmap(QIcon::fromTheme(iconName, fallback).pixmap(18, 18));
}

void OnboardingCardView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshSymbol();
}

void OnboardingCardView::paintEvent(QPaintEvent*)
{
    const Appearance appearance = appearanceShownBy(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The pen is centred on the path, so its 0.8 width reaches 0.4 outwards; the inset of 0.5
    // keeps the outline from being cut off at the widget's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    painter.fillPath(card, AdaptivePalette::cardColor().resolved(appearance));
    painter.setPen(QPen(AdaptivePalette::subtleFillColor().resolved(appearance), 0.8));
    painter.drawPath(card);
}

}
