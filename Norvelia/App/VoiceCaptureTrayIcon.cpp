#include "Norvelia/App/VoiceCaptureTrayIcon.h"

#include "Norvelia/Kit/ViewFonts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// The glyph fills the icon as 13.5 (serif) or 13 (interface font) of a 22 px panel row.
constexpr qreal serifShare = 13.5 / 22;
constexpr qreal interfaceShare = 13.0 / 22;

QPixmap glyphPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
    painter.setFont(voiceCaptureGlyphFont(size));
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, u"维"_s);
    return picture;
}

}

QFont voiceCaptureGlyphFont(int iconSize)
{
    const QFont serif = ViewFonts::serifFont(iconSize * serifShare);
    const QFont plain = ViewFonts::systemFont(iconSize * serifShare);
    // The serif falls back to the interface font when it is missing, and its bold to the bold interface font.
    const QFont boldSerif = ViewFonts::boldVariant(serif);
    if (serif.families() != plain.families() && boldSerif.families() == serif.families())
        return boldSerif;
    return ViewFonts::systemFont(iconSize * interfaceShare, QFont::DemiBold);
}

QIcon voiceCaptureTrayIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(glyphPicture(size));
    icon.setIsMask(true);
    return icon;
}

}
