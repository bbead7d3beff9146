#pragma once

#include "Kestrine/Screenplay/ScriptLine.h"
#include "Norvelia/View/ScriptStyleSheet.h"

#include <QList>
#include <QPainter>
#include <QTextDocument>

// What the script view draws besides its text: the scene numbers in the left margin with a short rule
// above every scene after the first, and the placeholder line of an empty text. Stateless: every paint
// works from the document's current layout.
namespace Norvelia::ScriptViewPainter {

// Where the text stands in the viewport being painted.
struct Geometry {
    // The text column's top-left corner in the text's coordinates (its left and top margins).
    QPointF textOrigin;
    // The text's coordinates minus the viewport's: how far the view is scrolled.
    QPointF scroll;
    qreal viewWidth = 0;
    qreal pixelRatio = 1;
};

// The number of each scene ("01", "02", ... in the order of `scenes`) left of its heading, where the
// number fits in the margin, and the rule above each scene but the first, for the scenes whose band meets
// `dirty` (viewport coordinates).
void drawSceneNumbers(QPainter& painter, QTextDocument& document, const QList<Kestrine::ScriptLine>& scenes,
                      const ScriptStyleSheet& styleSheet, const QRectF& dirty, const Geometry& geometry);

// The placeholder text where the first line of an empty text would stand.
void drawPlaceholder(QPainter& painter, QTextDocument& document, const QString& placeholder, const QFont& font,
                     const QColor& color, const Geometry& geometry);

}
