/*
 * Offers a selection under the single type text/plain and makes the string only when it is asked
 * for. The constructor settles what is held, either a short cut or the whole text with a range
 * into it, and retrieveData relies on that range lying inside the held text.
 */
#include "Norvelia/View/SelectionMimeData.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// A selection up to this long is copied out at once: the copy costs nothing beside keeping the whole text.
constexpr qsizetype copiedUpTo = 1 << 16;

const QString& plainTextType()
{
    static const QString type = u"text/plain"_s;
    return type;
}

}

SelectionMimeData::SelectionMimeData(const QString& text, Kestrine::TextRange range)
{
    // The start is clamped before the length, so that the length's upper bound cannot turn
    // negative: in a text of 10, a range of 8 at 7 becomes 3 at 7.
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
    const qsizetype length = std::clamp<qsizetype>(range.length, 0, text.size() - start);
    if (length <= copiedUpTo) {
        heldText = text.mid(start, length);
        selection = Kestrine::TextRange{0, length};
    } else {
        heldText = text;
        selection = Kestrine::TextRange{start, length};
    }
}

QStringList SelectionMimeData::formats() const
{
    return {plainTextType()};
}

bool SelectionMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == plainTextType();
}

QVariant SelectionMimeData::retrieveData(const QString& mimeType, QMetaType preferredType) const
{
    Q_UNUSED(preferredType);
    if (mimeType != plainTextType())
        return {};
    // A range over all of the held text, as a short selection has, gives back the shared string
    // without cutting a new one.
    if (selection.location == 0 && selection.length == heldText.size())
        return heldText;
    return heldText.mid(selection.location, selection.length);
}

}
