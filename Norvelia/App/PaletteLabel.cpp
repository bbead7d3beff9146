/*
 * Builds a label whose text is shown literally, never read as rich text, and leaves its text
 * colour to followAdaptiveColor.
 */
#include "Norvelia/App/PaletteLabel.h"

#include "Norvelia/Kit/AdaptivePaletteRoles.h"

#include <QLabel>

namespace Norvelia {

QLabel* paletteLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    followAdaptiveColor(*label, QPalette::WindowText, color);
    return label;
}

}
