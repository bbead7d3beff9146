#pragma once

#include <QFont>

// The fonts of the program's views. Every size of the looks is given in logical pixels (one pixel of a
// screen at 96 dpi, the unit of the views' geometry too); Qt sizes fonts in points of 1/72 inch, so each
// font is made through sizedFont, which keeps text in proportion to the space around it on every screen.
// The manuscript's serif face is "Noto Serif CJK SC" and the interface face the system font with
// "Noto Sans CJK SC" behind it for Chinese; a missing face falls back to the system font.
namespace Norvelia::ViewFonts {

QFont sizedFont(QFont font, qreal logicalSize);

// The size of a font made by sizedFont, in logical pixels.
qreal logicalSize(const QFont& font);

QFont serifFont(qreal logicalSize);
QFont systemFont(qreal logicalSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(qreal logicalSize, QFont::Weight weight = QFont::Normal);

// The bold of the font's own face when the face has one, otherwise the bold system font of the same size.
QFont boldVariant(const QFont& font);

// Gives widgets without a font of their own the system font with "Noto Sans CJK SC" behind it, as
// systemFont does: their Chinese then shows in the face the rest of the interface uses, and no other CJK
// face (the system's fallback picks the Japanese one outside a Chinese locale) is loaded for it.
void useInterfaceFontForApplication();

}
