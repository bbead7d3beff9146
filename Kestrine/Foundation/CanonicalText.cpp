#include "Kestrine/Foundation/CanonicalText.h"

#include <unicode/unorm2.h>

#include <algorithm>
#include <limits>

namespace Kestrine {

namespace {

// The length of the start of `text` that is in composed form for certain, ending where nothing before it
// can combine with what follows.
qsizetype composedPrefixLength(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* composed = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status) || text.size() > std::numeric_limits<int32_t>::max())
        return 0;
    const int32_t length = unorm2_spanQuickCheckYes(composed, reinterpret_cast<const UChar*>(text.utf16()),
                                                    int32_t(text.size()), &status);
    return U_SUCCESS(status) ? length : 0;
}

// Units that never join their neighbours into one user-perceived character: a boundary lies between two
// of them without asking the segmentation. Covers Chinese text, its punctuation and Latin text.
bool standsAlone(char16_t unit)
{
    return unit == u'\n' || unit == u'\t' || (unit >= 0x20 && unit < 0x300) || (unit >= 0x2010 && unit <= 0x2027)
        || (unit >= 0x3000 && unit <= 0x3029) || (unit >= 0x3400 && unit <= 0x9fff)
        || (unit >= 0xff01 && unit <= 0xff9d);
}

}

CanonicalText::CanonicalText(QStringView text, Qt::CaseSensitivity sensitivity)
    : original(text)
    , sensitivity(sensitivity)
{
    if (isOwnKey(text))
        return;
    // Runs already in composed form are copied; every other character gets its key on its own, so the
    // places between characters of the key text are places between characters of the original.
    QString key;
    key.reserve(text.size());
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype unchanged
            = position + (sensitivity == Qt::CaseSensitive ? composedPrefixLength(text.sliced(position)) : 0);
        if (unchanged == text.size()) {
            key.append(text.sliced(position));
            break;
        }
        QTextBoundaryFinder& finder = characters();
        finder.setPosition(unchanged);
        const qsizetype start = finder.isAtBoundary() ? unchanged : finder.toPreviousBoundary();
        finder.setPosition(start);
        const qsizetype end = finder.toNextBoundary();
        key.append(text.sliced(position, start - position));
        const QStringView character = text.sliced(start, end - start);
        const QString characterKey = keyOf(character);
        if (characterKey != character)
            changedCharacters.append(ChangedCharacter{{start, end - start}, {key.size(), characterKey.size()}});
        key.append(characterKey);
        position = end;
    }
    keyText = std::move(key);
}

QList<TextRange> CanonicalText::occurrences(QStringView name, qsizetype from) const
{
    QList<TextRange> found;
    const QString nameKeyStorage = isOwnKey(name) ? QString() : keyOf(name);
    const QStringView nameKey = nameKeyStorage.isNull() ? name : QStringView(nameKeyStorage);
    if (nameKey.isEmpty())
        return found;
    qsizetype keyFrom = keyPosition(std::max<qsizetype>(from, 0));
    while (const std::optional<TextRange> occurrence = firstOccurrence(nameKey, keyFrom)) {
        found.append(*occurrence);
        keyFrom = keyPosition(occurrence->end());
    }
    return found;
}

bool CanonicalText::contains(QStringView name) const
{
    return !occurrences(name).isEmpty();
}

// The first match of `nameKey` at or after `keyFrom` in the key text that covers whole characters of the
// original, as a range of the original.
std::optional<TextRange> CanonicalText::firstOccurrence(QStringView nameKey, qsizetype keyFrom) const
{
    const QStringView key = keyText ? QStringView(*keyText) : original;
    for (qsizetype at = key.indexOf(nameKey, keyFrom); at >= 0; at = key.indexOf(nameKey, at + 1)) {
        const std::optional<qsizetype> start = originalPosition(at);
        const std::optional<qsizetype> end = start ? originalPosition(at + nameKey.size()) : std::nullopt;
        if (end)
            return TextRange{*start, *end - *start};
    }
    return std::nullopt;
}

QString CanonicalText::keyOf(QStringView part) const
{
    if (sensitivity == Qt::CaseSensitive)
        return part.toString().normalized(QString::NormalizationForm_C);
    return part.toString()
        .normalized(QString::NormalizationForm_D)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

bool CanonicalText::isOwnKey(QStringView part) const
{
    return sensitivity == Qt::CaseSensitive && composedPrefixLength(part) == part.size();
}

// Where a search from `originalPosition` starts in the key text; from inside a changed character, at the
// character after it.
qsizetype CanonicalText::keyPosition(qsizetype originalPosition) const
{
    const auto after = std::upper_bound(
        changedCharacters.cbegin(), changedCharacters.cend(), originalPosition,
        [](qsizetype position, const ChangedCharacter& changed) { return position < changed.original.location; });
    if (after == changedCharacters.cbegin())
        return originalPosition;
    const ChangedCharacter& changed = *(after - 1);
    if (originalPosition == changed.original.location)
        return changed.key.location;
    if (originalPosition < changed.original.end())
        return changed.key.end();
    return changed.key.end() + originalPosition - changed.original.end();
}

// The position of the original text at `keyPosition`, or none when that is not between two characters.
std::optional<qsizetype> CanonicalText::originalPosition(qsizetype keyPosition) const
{
    qsizetype position = keyPosition;
    const auto after = std::upper_bound(
        changedCharacters.cbegin(), changedCharacters.cend(), keyPosition,
        [](qsizetype position, const ChangedCharacter& changed) { return position < changed.key.location; });
    if (after != changedCharacters.cbegin()) {
        const ChangedCharacter& changed = *(after - 1);
        if (keyPosition == changed.key.location)
            return changed.original.location;
        if (keyPosition < changed.key.end())
            return std::nullopt;
        position = changed.original.end() + keyPosition - changed.key.end();
    }
    if (!isCharacterBoundary(position))
        return std::nullopt;
    return position;
}

bool CanonicalText::isCharacterBoundary(qsizetype position) const
{
    if (position <= 0 || position >= original.size())
        return true;
    if (standsAlone(original[position - 1].unicode()) && standsAlone(original[position].unicode()))
        return true;
    QTextBoundaryFinder& finder = characters();
    finder.setPosition(position);
    return finder.isAtBoundary();
}

// The grapheme segmentation of the original text, made on first need: text made only of units that stand
// alone never needs it.
QTextBoundaryFinder& CanonicalText::characters() const
{
    if (!characterFinder)
        characterFinder.emplace(QTextBoundaryFinder::Grapheme, original.data(), original.size());
    return *characterFinder;
}

QList<TextRange> canonicalOccurrences(QStringView text, QStringView name, qsizetype from)
{
    return CanonicalText(text).occurrences(name, from);
}

}
