#include "Norvelia/Kit/ViewFonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>
#include <QTextLayout>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// The families of the faces that show `text` in `font`.
QStringList facesShowing(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families.append(run.rawFont().familyName());
    return families;
}

// A widget without a font of its own (a tool button's text, a menu) shows Chinese in the interface's face,
// not in the face the system's fallback picks, which outside a Chinese locale is the Japanese one.
TEST(ViewFontsTest, WidgetsWithoutAFontOfTheirOwnShowChineseInTheInterfaceFace)
{
    const QFont before = QApplication::font();
    ViewFonts::useInterfaceFontForApplication();
    const QLabel label(u"文稿"_s);
    EXPECT_EQ(facesShowing(label.text(), label.font()), QStringList {u"Noto Sans CJK SC"_s});
    EXPECT_EQ(facesShowing(label.text(), label.font()), facesShowing(label.text(), ViewFonts::systemFont(13)));
    EXPECT_EQ(label.font().pointSizeF(), before.pointSizeF()) << "the size stays the system's";
    QApplication::setFont(before);
}

}
