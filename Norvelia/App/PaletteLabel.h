#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace Norvelia {

struct AdaptiveColor;

// A plain-text label in the font and the palette colour, for the application's own windows.
QLabel* paletteLabel(const QString& text, const QFont& font, const AdaptiveColor& color, QWidget* parent);

}
