#pragma once

#include <QFont>
#include <QIcon>

namespace Norvelia {

// The tray item of the quick voice capture: the character "维" alone, in the text colour of the desktop,
// marked as a mask so panels that recolour their icons do so.
QIcon voiceCaptureTrayIcon();

// The glyph's face at an icon height: the manuscript's serif in bold where that face and its bold exist,
// else the semibold interface font a little smaller, as the serif's strokes are finer.
QFont voiceCaptureGlyphFont(int iconSize);

}
