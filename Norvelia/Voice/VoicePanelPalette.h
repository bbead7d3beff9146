#pragma once

class QWidget;

namespace Norvelia {

// Gives a voice panel and its controls the program's palette in the appearance the panel's palette shows:
// card background, ink text, paper fields, accent selection; held through every later palette change.
void applyVoicePanelPalette(QWidget& panel);

}
