/*
 * Copies text one UTF-16 unit at a time, keeping whole surrogate pairs and filtering or replacing
 * single units.
 */
#include "Norvelia/View/InsertedText.h"

namespace Norvelia {

namespace {

bool isRefusedControl(char16_t unit)
{
    // Tab, line feed, form feed and carriage return fall between these ranges and pass.
    return unit <= 0x08 || unit == 0x0B || (unit >= 0x0E && unit <= 0x1F) || unit == 0x7F;
}

}

QString cleanInsertedText(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        if (QChar::isHighSurrogate(unit)) {
            if (at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
                clean.append(text[at]);
                // Steps past the low half, which the next round would otherwise drop as unpaired.
                clean.append(text[++at]);
            }
            continue;
        }
        if (QChar::isLowSurrogate(unit) || isRefusedControl(unit))
            continue;
        clean.append(unit == 0xFDD0 || unit == 0xFDD1 ? QChar(u'\n') : QChar(unit));
    }
    return clean;
}

}
