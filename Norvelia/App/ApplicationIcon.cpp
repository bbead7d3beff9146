/*
 * Draws the program's icon in code, once for each of six sizes. The measures are fractions of the
 * size, so the pictures keep the same proportions, and Qt picks or scales the one that suits the
 * place. Pixmaps are used, so the GUI application must exist before the icon is made.
 */
#include "Norvelia/App/ApplicationIcon.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

QPixmap iconPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    // At 64 pixels the margin is 4, which leaves a square of 56 with corners of radius 12.8.
    const qreal inset = size * 0.0625;
    square.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), size * 0.2, size * 0.2);
    // The colours are taken for the light appearance, so the icon stays the same when the program
    // goes dark.
    painter.fillPath(square, AdaptivePalette::accentColor().resolved(Appearance::light));
    painter.setPen(AdaptivePalette::paperColor().resolved(Appearance::light));
    QFont glyph = ViewFonts::serifFont(size * 0.56);
    glyph.setBold(true);
    painter.setFont(glyph);
    // The character is centred in the whole picture, which has the same centre as the inset
    // square.
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, u"维"_s);
    return picture;
}

}

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(iconPicture(size));
    return icon;
}

}
