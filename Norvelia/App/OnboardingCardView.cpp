#include "Norvelia/App/OnboardingCardView.h"

#include "Norvelia/App/PaletteLabel.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AppearanceMonitor.h"
#include "Norvelia/Kit/SymbolCanvas.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace Norvelia {

OnboardingCardView::OnboardingCardView(const QString& iconName, VoiceSymbol fallbackSymbol, const QString& title,
    const QString& text, QWidget* parent)
    : QWidget(parent)
{
    const QColor accent = AdaptivePalette::accentColor().resolved(AppearanceMonitor::shared().appearance());
    const QIcon fallback = symbolIcon(18, [fallbackSymbol, accent](QPainter& painter, const QRectF& box) {
        paintVoiceSymbol(painter, fallbackSymbol, box, accent);
    });
    auto* symbol = new QLabel(this);
    symbol->setFixedSize(24, 24);
    symbol->setPixmap(QIcon::fromTheme(iconName, fallback).pixmap(18, 18));
    symbol->setAlignment(Qt::AlignCenter);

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
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

void OnboardingCardView::paintEvent(QPaintEvent*)
{
    const Appearance appearance = AppearanceMonitor::shared().appearance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    painter.fillPath(card, AdaptivePalette::cardColor().resolved(appearance));
    painter.setPen(QPen(AdaptivePalette::subtleFillColor().resolved(appearance), 0.8));
    painter.drawPath(card);
}

}
