#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptLine.h"
#include "Norvelia/View/ScriptStyleSheet.h"
#include "Norvelia/View/ScriptTextDocument.h"

#include <QList>
#include <QTextEdit>

// The looks a view paints over the shared text without writing them into the document: the markers of the
// caret's line brought out of their faintness, the dimming of focus mode and the pale ink of live dictated
// text. They are the view's extra selections, which Qt paints over the document's formats, so each view of a
// document (the second page too) shows only its own caret's line and its own dimming; the live dictated text,
// which belongs to the document's text, every view shows.
namespace Norvelia::ViewOverlays {

using Overlays = QList<QTextEdit::ExtraSelection>;

// Script mode: the marker and the "**" of bold markup on the line, in their colours on the caret's line. A line
// too long to style (in either mode) keeps its plain look.
Overlays activeScriptLine(ScriptTextDocument& document, const Kestrine::ScriptLine& line,
                          const ScriptStyleSheet& styleSheet);

// Note mode: the "#" run of a heading and the "**" of bold markup on the line of `range`.
Overlays activeNoteLine(ScriptTextDocument& document, Kestrine::TextRange range, const ScriptStyleSheet& styleSheet);

// Focus mode: everything in faint ink but the `focus` range, which shows in full ink.
Overlays dimming(ScriptTextDocument& document, Kestrine::TextRange focus, const ScriptStyleSheet& styleSheet);

// Partial dictated text: `live` in pale ink over whatever the other overlays paint there. Being an overlay,
// the look outlasts every restyle of the document's formats and leaves with the overlay.
void addLiveDictation(Overlays& overlays, ScriptTextDocument& document, Kestrine::TextRange live,
                      const ScriptStyleSheet& styleSheet);

}
