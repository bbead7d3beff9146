/*
 * Ties a panel's palette roles to the adaptive colours, one colour group at a time. Active and
 * inactive windows get the same full set, so the panel looks the same when its window loses the
 * focus. The disabled group gets a shorter, dimmer set of its own.
 */
#include "Norvelia/Voice/VoicePanelPalette.h"

#include "Norvelia/Kit/AdaptivePaletteRoles.h"

#include <QWidget>

namespace Norvelia {

void applyVoicePanelPalette(QWidget& panel)
{
    using namespace AdaptivePalette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        followAdaptiveColors(panel, {
            {QPalette::Window, &cardColor(), 1.0, group},
            {QPalette::WindowText, &inkColor(), 1.0, group},
            {QPalette::Base, &paperColor(), 1.0, group},
            {QPalette::AlternateBase, &softFillColor(), 1.0, group},
            {QPalette::Text, &inkColor(), 1.0, group},
            {QPalette::Button, &softFillColor(), 1.0, group},
            {QPalette::ButtonText, &inkColor(), 1.0, group},
            {QPalette::PlaceholderText, &tertiaryInkColor(), 1.0, group},
            {QPalette::Highlight, &accentColor(), 1.0, group},
            {QPalette::HighlightedText, &paperColor(), 1.0, group},
            {QPalette::Mid, &hairlineColor(), 1.0, group},
            {QPalette::Light, &cardColor(), 1.0, group},
            {QPalette::Dark, &hairlineColor(), 1.0, group},
        });
    }
    // All text roles share the tertiary ink here, and Base takes the same soft fill as Button, so
    // a disabled field loses its paper background. Roles not listed are left alone in this group.
    followAdaptiveColors(panel, {
        {QPalette::Window, &cardColor(), 1.0, QPalette::Disabled},
        {QPalette::Base, &softFillColor(), 1.0, QPalette::Disabled},
        {QPalette::Button, &softFillColor(), 1.0, QPalette::Disabled},
        {QPalette::WindowText, &tertiaryInkColor(), 1.0, QPalette::Disabled},
        {QPalette::Text, &tertiaryInkColor(), 1.0, QPalette::Disabled},
        {QPalette::ButtonText, &tertiaryInkColor(), 1.0, QPalette::Disabled},
        {QPalette::PlaceholderText, &tertiaryInkColor(), 1.0, QPalette::Disabled},
    });
}

}
