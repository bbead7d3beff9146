#include "Kestrine/Voice/VoiceLexicon.h"

#include "Kestrine/Voice/TonelessPinyin.h"
#include "Kestrine/Voice/VoiceText.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace Kestrine::VoiceLexicon {

namespace {

constexpr bool isAsciiLetterOrDigit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// The given names trimmed, of two or more characters and no placeholder, each once in their first place.
// Tens of thousands of names may come, so a set finds the repeats.
QStringList realNames(const QStringList& givenNames, QSet<QString>& seen)
{
    QStringList names;
    for (const QString& given : givenNames) {
        const QString name = given.trimmed();
        if (VoiceText::characterCount(name) >= 2 && !isPlaceholderCharacterName(name) && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

// The names worth looking for, by the syllables of their ideographs: real names made of ideographs whose
// syllables are all known. Where names sound alike, the one given first stands for them all.
struct NameSounds {
    // The lengths of the names, longest first, since a longer name wins over one inside it.
    QList<qsizetype> lengths;
    QHash<QStringList, QString> nameBySyllables;
};

QStringList syllablesOf(QStringView ideographs)
{
    QStringList syllables;
    syllables.reserve(ideographs.size());
    for (QChar ideograph : ideographs)
        syllables.append(TonelessPinyin::syllable(ideograph.unicode()));
    return syllables;
}

NameSounds nameSounds(const QStringList& presetCharacters)
{
    QSet<QString> seen;
    NameSounds sounds;
    // Names of ideographs only are what counts, and there one character is one unit.
    for (const QString& name : realNames(presetCharacters, seen)) {
        if (!VoiceText::isAllIdeographs(name))
            continue;
        const QStringList syllables = syllablesOf(name);
        if (syllables.contains(QString()) || sounds.nameBySyllables.contains(syllables))
            continue;
        sounds.nameBySyllables.insert(syllables, name);
        if (!sounds.lengths.contains(name.size()))
            sounds.lengths.append(name.size());
    }
    std::sort(sounds.lengths.begin(), sounds.lengths.end(), std::greater<>());
    return sounds;
}

}

const QStringList& screenplayTerms()
{
    static const QStringList terms = {
        u"内景"_s, u"外景"_s, u"内外景"_s, u"白天"_s, u"晚上"_s, u"夜晚"_s, u"清晨"_s, u"黄昏"_s, u"深夜"_s,
        u"凌晨"_s, u"日转夜"_s, u"夜转日"_s, u"闪回"_s, u"画外音"_s, u"旁白"_s, u"特写"_s, u"推镜头"_s,
    };
    return terms;
}

bool isPlaceholderCharacterName(QStringView name)
{
    const QStringView trimmedName = name.trimmed();
    if (trimmedName.isEmpty() || trimmedName == u"人物")
        return true;
    const QStringView role = u"角色";
    if (!trimmedName.startsWith(role))
        return false;
    // ASCII letters and digits are one character each, so at most four characters leave two of them.
    const QStringView rest = trimmedName.sliced(role.size());
    return rest.size() <= 2
        && std::all_of(rest.begin(), rest.end(), [](QChar unit) { return isAsciiLetterOrDigit(unit.unicode()); });
}

QStringList contextualStrings(const QStringList& characters, bool includeSceneTerms)
{
    QSet<QString> seen;
    QStringList words = realNames(characters, seen);
    if (includeSceneTerms) {
        for (const QString& term : screenplayTerms()) {
            if (!seen.contains(term))
                words.append(term);
        }
    }
    return words;
}

QString normalizePresetCharacters(QStringView text, const QStringList& presetCharacters)
{
    if (text.isEmpty() || presetCharacters.isEmpty())
        return text.toString();
    const NameSounds sounds = nameSounds(presetCharacters);
    if (sounds.nameBySyllables.isEmpty())
        return text.toString();

    const QList<qsizetype> starts = VoiceText::characterStarts(text);
    const qsizetype count = starts.size() - 1;
    // How many characters from each one on are ideographs: a window of a name's length must lie within
    // such a run before any syllable is looked at.
    QList<qsizetype> ideographRun(count + 1, 0);
    for (qsizetype index = count - 1; index >= 0; --index) {
        if (VoiceText::isIdeographAt(text, starts[index]))
            ideographRun[index] = ideographRun[index + 1] + 1;
    }

    QString result = text.toString();
    qsizetype index = 0;
    while (index < count) {
        qsizetype step = 1;
        // One look-up per name length, so a place costs the same however many names there are.
        for (const qsizetype length : sounds.lengths) {
            if (ideographRun[index] < length)
                continue;
            const qsizetype start = starts[index];
            const auto name = sounds.nameBySyllables.constFind(syllablesOf(text.sliced(start, length)));
            if (name == sounds.nameBySyllables.constEnd())
                continue;
            result.replace(start, length, *name);
            step = length;
            break;
        }
        index += step;
    }
    return result;
}

}
