/*
 * Checks both directions between an Appearance and a QPalette: applicationPalette fills the roles
 * from the AdaptivePalette colours, and appearanceShownBy reads the appearance back out of a
 * palette. The last test puts this to work on a label, whose held roles must be recoloured when
 * the application palette changes. It replaces the palette of the whole application, so its
 * fixture puts the earlier one back. Loops over allAppearances name the current one in a
 * SCOPED_TRACE, so that a failure tells which appearance it belongs to.
 */
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AdaptivePaletteRoles.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QLabel>

using namespace Norvelia;

namespace {

TEST(ApplicationPalette, GivesTheRolesThePaletteColoursOfTheAppearance)
{
    for (const Appearance appearance : allAppearances) {
        SCOPED_TRACE(appearanceRawValue(appearance).toStdString());
        const QPalette palette = applicationPalette(appearance);
        const QColor paper = AdaptivePalette::paperColor().resolved(appearance);
        const QColor ink = AdaptivePalette::inkColor().resolved(appearance);
        const QColor tertiaryInk = AdaptivePalette::tertiaryInkColor().resolved(appearance);
        // The rows sample Active and Inactive alike, since a window without focus must keep the
        // same paper and ink. Disabled text shares the tertiary ink with placeholders.
        const struct {
            QPalette::ColorGroup group;
            QPalette::ColorRole role;
            QColor color;
        } roles[] = {
            {QPalette::Active, QPalette::Window, paper},
            {QPalette::Inactive, QPalette::Base, paper},
            {QPalette::Active, QPalette::WindowText, ink},
            {QPalette::Inactive, QPalette::Text, ink},
            {QPalette::Disabled, QPalette::Text, tertiaryInk},
            {QPalette::Active, QPalette::PlaceholderText, tertiaryInk},
            {QPalette::Active, QPalette::Highlight, AdaptivePalette::accentTintColor().resolved(appearance)},
            {QPalette::Active, QPalette::Link, AdaptivePalette::accentColor().resolved(appearance)},
        };
        for (const auto& role : roles)
            EXPECT_EQ(palette.color(role.group, role.role), role.color) << role.role << " in group " << role.group;
    }
}

TEST(ApplicationPalette, EachAppearanceIsToldApartEvenUnderAViewsOwnColours)
{
    for (const Appearance appearance : allAppearances) {
        SCOPED_TRACE(appearanceRawValue(appearance).toStdString());
        QPalette palette = applicationPalette(appearance);
        EXPECT_EQ(appearanceShownBy(palette), appearance);
        // A panel that fills itself with a card and writes in ink of its own.
        palette.setColor(QPalette::Window, AdaptivePalette::cardColor().resolved(appearance));
        palette.setColor(QPalette::WindowText, AdaptivePalette::secondaryInkColor().resolved(appearance));
        // By now the window, its text and the base no longer hold the colours applicationPalette
        // gave them, in any group. Comparing light with dark would not be enough here either,
        // because dark and highContrastDark must still be told apart.
        palette.setColor(QPalette::Base, AdaptivePalette::softFillColor().resolved(appearance));
        EXPECT_EQ(appearanceShownBy(palette), appearance);
    }
}

TEST(ApplicationPalette, APaletteOfTheDesktopShowsTheAppearanceOfItsWindowAndText)
{
    const struct {
        const char* name;
        QColor window;
        QColor text;
        Appearance appearance;
    } cases[] = {
        {"light", Qt::white, Qt::black, Appearance::light},
        {"dark", QColor(30, 30, 30), QColor(230, 230, 230), Appearance::dark},
    };
    for (const auto& row : cases) {
        // This palette is derived from a button colour and not from applicationPalette, so the two
        // roles set below have to decide. In the dark row the text at 230 is lighter than the
        // window at 30.
        QPalette palette(Qt::gray);
        palette.setColor(QPalette::Window, row.window);
        palette.setColor(QPalette::WindowText, row.text);
        EXPECT_EQ(appearanceShownBy(palette), row.appearance) << row.name;
        // in() takes a palette instead of an appearance and must arrive at the same colour as
        // resolved() does for the appearance read from it.
        EXPECT_EQ(AdaptivePalette::inkColor().in(palette), AdaptivePalette::inkColor().resolved(row.appearance)) << row.name;
    }
}

class AdaptiveRolesTest : public testing::Test {
protected:
    // Restoring in the destructor also covers a test that ends early; `original` was read when the
    // fixture was built, before the test body could set a palette.
    ~AdaptiveRolesTest() override { QApplication::setPalette(original); }

    const QPalette original = QApplication::palette();
};

TEST_F(AdaptiveRolesTest, HeldRolesTakeTheColoursOfEachNewAppearance)
{
    // Qt hands the application palette to the windows through posted events.
    QApplication::setPalette(applicationPalette(Appearance::light));
    // With a null receiver the events of this type are delivered for all objects, so the label
    // below starts from a settled light palette.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    QWidget window;
    auto* label = new QLabel(&window);
    followAdaptiveColor(*label, QPalette::WindowText, AdaptivePalette::secondaryInkColor(), 0.5);
    // The entry takes the colour by address, which works because cardColor() returns a reference.
    // It holds Base for the Disabled group alone, leaving the Active one to the application
    // palette, and must not release the WindowText held by the call before.
    followAdaptiveColors(*label, {{QPalette::Base, &AdaptivePalette::cardColor(), 1.0, QPalette::Disabled}});
    EXPECT_EQ(label->palette().color(QPalette::WindowText), AdaptivePalette::secondaryInkColor().resolved(Appearance::light, 0.5));

    for (const Appearance appearance : allAppearances) {
        SCOPED_TRACE(appearanceRawValue(appearance).toStdString());
        QApplication::setPalette(applicationPalette(appearance));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
        EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText),
            AdaptivePalette::secondaryInkColor().resolved(appearance, 0.5));
        EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::Base), AdaptivePalette::cardColor().resolved(appearance));
        // Roles the label does not hold come from the application palette.
        EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::Base), AdaptivePalette::paperColor().resolved(appearance));
    }

    // A role given again takes its new colour; the others stay held.
    followAdaptiveColor(*label, QPalette::WindowText, AdaptivePalette::accentColor());
    QApplication::setPalette(applicationPalette(Appearance::dark));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    // The second call gave no opacity, so the plain accent is expected and not the 0.5 of the
    // first call.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), AdaptivePalette::accentColor().dark);
    EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::Base), AdaptivePalette::cardColor().dark);
}

}
