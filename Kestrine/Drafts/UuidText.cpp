/*
 * Turns a UUID into upper-case text without braces and back, checking the length and each
 * character before QUuid::fromString sees the text, because that function also accepts braces.
 */
#include "Kestrine/Drafts/UuidText.h"

namespace Kestrine::UuidText {

QString upperCase(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parse(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        // With 8, 4, 4 and 4 digits before them, the hyphens fall at 8, 13, 18 and 23.
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            if (unit != u'-')
                return std::nullopt;
            continue;
        }
        const bool isHexDigit = (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f')
            || (unit >= u'A' && unit <= u'F');
        if (!isHexDigit)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

}
