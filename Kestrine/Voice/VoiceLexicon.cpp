#include "Kestrine/Voice/VoiceLexicon.h"

#include "Kestrine/Voice/TonelessPinyin.h"
#include "Kestrine/Voice/VoiceText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kestrine::VoiceLexicon {

namespace {

constexpr bool isAsciiLetterOrDigit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// A preset name made of ideographs only, with the syllable of each.
struct NameSound {
    QString name;
    QStringList syllables;
};

// The names worth looking for, longest first: real names of two or more characters, each once, made of
// ideographs whose syllables are all known.
QList<NameSound> nameSounds(const QStringList& presetCharacters)
{
    QStringList names;
    for (const QString& given : presetCharacters) {
        const QString name = given.trimmed();
        if (VoiceText::characterCount(name) >= 2 && !isPlaceholderCharacterName(name) && !names.contains(name))
            names.append(name);
    }
    // Names of ideographs only are what counts, and there one character is one unit.
    names.removeIf([](const QString& name) { return !VoiceText::isAllIdeographs(name); });
    std::stable_sort(names.begin(), names.end(),
        [](const QString& first, const QString& second) { return first.size() > second.size(); });

    QList<NameSound> sounds;
    for (const QString& name : std::as_const(names)) {
        NameSound sound{name, {}};
        for (QChar ideograph : name)
            sound.syllables.append(TonelessPinyin::syllable(ideograph.unicode()));
        if (!sound.syllables.contains(QString()))
            sounds.append(std::move(sound));
    }
    return sounds;
}

// Whether every ideograph of the window has the syllable of the name's ideograph at its place.
bool soundsLike(QStringView window, const NameSound& sound)
{
    for (qsizetype offset = 0; offset < window.size(); ++offset) {
        if (TonelessPinyin::syllable(window[offset].unicode()) != sound.syllables[offset])
            return false;
    }
    return true;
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
    QStringList words;
    for (const QString& character : characters) {
        const QString name = character.trimmed();
        if (VoiceText::characterCount(name) >= 2 && !isPlaceholderCharacterName(name) && !words.contains(name))
            words.append(name);
    }
    if (includeSceneTerms) {
        for (const QString& term : screenplayTerms()) {
            if (!words.contains(term))
                words.append(term);
        }
    }
    return words;
}

QString normalizePresetCharacters(QStringView text, const QStringList& presetCharacters)
{
    if (text.isEmpty() || presetCharacters.isEmpty())
        return text.toString();
    const QList<NameSound> sounds = nameSounds(presetCharacters);
    if (sounds.isEmpty())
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
        for (const NameSound& sound : sounds) {
            const qsizetype length = sound.name.size();
            if (ideographRun[index] < length)
                continue;
            const qsizetype start = starts[index];
            const QStringView window = text.sliced(start, length);
            if (window != sound.name) {
                if (!soundsLike(window, sound))
                    continue;
                result.replace(start, length, sound.name);
            }
            step = length;
            break;
        }
        index += step;
    }
    return result;
}

}
