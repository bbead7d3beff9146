#pragma once

class QWidget;

namespace Norvelia {

// Gives a voice panel and its controls the program's palette in the appearance of the moment: card
// background, ink text, paper fields, accent selection. Called again when the appearance changes.
void applyVoicePanelPalette(QWidget* panel);

}
