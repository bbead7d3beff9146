#include "Norvelia/Voice/VoicePanelPalette.h"

#include "Norvelia/Voice/VoiceColors.h"

#include <QWidget>

namespace Norvelia {

void applyVoicePanelPalette(QWidget* panel)
{
    QPalette palette = panel->palette();
    const QColor ink = voiceColor(AdaptivePalette::inkColor());
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, voiceColor(AdaptivePalette::cardColor()));
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, voiceColor(AdaptivePalette::paperColor()));
        palette.setColor(group, QPalette::AlternateBase, voiceColor(AdaptivePalette::softFillColor()));
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::Button, voiceColor(AdaptivePalette::softFillColor()));
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::PlaceholderText, voiceColor(AdaptivePalette::tertiaryInkColor()));
        palette.setColor(group, QPalette::Highlight, voiceColor(AdaptivePalette::accentColor()));
        palette.setColor(group, QPalette::HighlightedText, voiceColor(AdaptivePalette::paperColor()));
        palette.setColor(group, QPalette::Mid, voiceColor(AdaptivePalette::hairlineColor()));
        palette.setColor(group, QPalette::Light, voiceColor(AdaptivePalette::cardColor()));
        palette.setColor(group, QPalette::Dark, voiceColor(AdaptivePalette::hairlineColor()));
    }
    const QColor dimmed = voiceColor(AdaptivePalette::tertiaryInkColor());
    palette.setColor(QPalette::Disabled, QPalette::Window, voiceColor(AdaptivePalette::cardColor()));
    palette.setColor(QPalette::Disabled, QPalette::Base, voiceColor(AdaptivePalette::softFillColor()));
    palette.setColor(QPalette::Disabled, QPalette::Button, voiceColor(AdaptivePalette::softFillColor()));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, dimmed);
    panel->setPalette(palette);
}

}
