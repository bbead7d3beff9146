/*
 * Resolves adaptive colours for the appearance in force at the call, and can keep a widget's
 * palette role in step with later changes.
 */
#include "Norvelia/Voice/VoiceColors.h"

#include "Norvelia/Kit/AppearanceMonitor.h"

#include <QWidget>

namespace Norvelia {

QColor voiceColor(const AdaptiveColor& color, qreal alpha)
{
    return color.resolved(AppearanceMonitor::shared().appearance(), alpha);
}

void setVoiceColor(QWidget* widget, QPalette::ColorRole role, const AdaptiveColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, voiceColor(color));
    widget->setPalette(palette);
}

void followVoiceColor(QWidget* widget, QPalette::ColorRole role, const AdaptiveColor& color)
{
    setVoiceColor(widget, role, color);
    // The widget is the connection's context, so the connection ends with it; the colour is
    // captured by reference and must live at least as long.
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::appearanceChanged, widget,
        [widget, role, &color] { setVoiceColor(widget, role, color); });
}

}
