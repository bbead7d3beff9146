#include "Norvelia/Editor/ChromeTextColor.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AppearanceMonitor.h"

#include <QWidget>

namespace Norvelia {

void setChromeTextColor(QWidget* widget, const AdaptiveColor& color, qreal alpha)
{
    QPalette palette = widget->palette();
    const QColor resolved = color.resolved(AppearanceMonitor::shared().appearance(), alpha);
    palette.setColor(QPalette::WindowText, resolved);
    palette.setColor(QPalette::ButtonText, resolved);
    palette.setColor(QPalette::Text, resolved);
    widget->setPalette(palette);
}

}
