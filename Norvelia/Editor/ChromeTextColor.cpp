/*
 * Puts one adaptive colour on the three palette roles for window, button and plain text at once.
 */
#include "Norvelia/Editor/ChromeTextColor.h"

#include "Norvelia/Kit/AdaptivePaletteRoles.h"

namespace Norvelia {

void setChromeTextColor(QWidget* widget, const AdaptiveColor& color, qreal alpha)
{
    followAdaptiveColors(*widget, {{QPalette::WindowText, &color, alpha}, {QPalette::ButtonText, &color, alpha},
        {QPalette::Text, &color, alpha}});
}

}
