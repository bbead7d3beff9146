#include "Norvelia/App/PaletteLabel.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AppearanceMonitor.h"

#include <QLabel>

namespace Norvelia {

QLabel* paletteLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color.resolved(AppearanceMonitor::shared().appearance()));
    label->setPalette(palette);
    return label;
}

}
