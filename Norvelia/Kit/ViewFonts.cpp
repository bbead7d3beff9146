/*
 * Builds the fonts of the views from logical pixel sizes. systemFont() and monospacedFont() go
 * through familyFont(), which takes the desktop's font, adds a Chinese family behind it and sets
 * weight and size; serifFont() and boldVariant() turn to systemFont() when the wanted face is not
 * there.
 */
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontDatabase>
#include <QApplication>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia::ViewFonts {

namespace {

// Qt's point is 1/72 inch and a logical pixel 1/96 inch.
constexpr qreal pointsPerLogicalPixel = 72.0 / 96.0;

const QString& serifFamily()
{
    static const QString family = u"Noto Serif CJK SC"_s;
    return family;
}

const QString& interfaceChineseFamily()
{
    static const QString family = u"Noto Sans CJK SC"_s;
    return family;
}

QFont withChineseFamily(QFont font, const QString& chineseFamily)
{
    // Order matters: the second family serves only characters that the first lacks.
    font.setFamilies({font.family(), chineseFamily});
    return font;
}

bool hasFamily(const QString& family)
{
    return QFontDatabase::families().contains(family);
}

bool hasBoldFace(const QString& family)
{
    const QStringList styles = QFontDatabase::styles(family);
    // Asks for a real face of Bold or heavier; DemiBold does not count.
    return std::any_of(styles.cbegin(), styles.cend(),
                       [&](const QString& style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

QFont familyFont(QFontDatabase::SystemFont kind, const QString& chineseFamily, qreal size, QFont::Weight weight)
{
    QFont font = withChineseFamily(QFontDatabase::systemFont(kind), chineseFamily);
    font.setWeight(weight);
    return sizedFont(font, size);
}

}

QFont sizedFont(QFont font, qreal logicalSize)
{
    // 12 logical pixels become 9 points.
    font.setPointSizeF(logicalSize * pointsPerLogicalPixel);
    return font;
}

qreal logicalSize(const QFont& font)
{
    // The point size is -1 for a font whose size was set in pixels.
    if (font.pointSizeF() > 0)
        return font.pointSizeF() / pointsPerLogicalPixel;
    return font.pixelSize();
}

QFont serifFont(qreal logicalSize)
{
    // Looked up once per run, so a font installed later is not noticed.
    static const bool isSerifInstalled = hasFamily(serifFamily());
    if (!isSerifInstalled)
        return systemFont(logicalSize);
    QFont font;
    font.setFamilies({serifFamily()});
    return sizedFont(font, logicalSize);
}

QFont systemFont(qreal logicalSize, QFont::Weight weight)
{
    return familyFont(QFontDatabase::GeneralFont, interfaceChineseFamily(), logicalSize, weight);
}

QFont monospacedFont(qreal logicalSize, QFont::Weight weight)
{
    return familyFont(QFontDatabase::FixedFont, u"Noto Sans Mono CJK SC"_s, logicalSize, weight);
}

QFont boldVariant(const QFont& font)
{
    // Checks the font's first family only; Qt would otherwise imitate a bold for a face without
    // one.
    if (!hasBoldFace(font.family()))
        return systemFont(logicalSize(font), QFont::Bold);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return bold;
}

void useInterfaceFontForApplication()
{
    QApplication::setFont(withChineseFamily(QApplication::font(), interfaceChineseFamily()));
}

}
