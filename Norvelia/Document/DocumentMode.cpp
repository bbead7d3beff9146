#include "Document/DocumentMode.h"

namespace {

const char16_t* rawValueText(DocumentMode mode)
{
    switch (mode) {
    case DocumentMode::screenplay:
        return u"screenplay";
    case DocumentMode::note:
        return u"note";
    }
    return u"screenplay";
}

}

QString rawValue(DocumentMode mode)
{
    return QString::fromUtf16(rawValueText(mode));
}

std::optional<DocumentMode> documentModeFromRawValue(QStringView rawValue)
{
    for (DocumentMode mode : allDocumentModes) {
        if (rawValue == QStringView(rawValueText(mode)))
            return mode;
    }
    return std::nullopt;
}
