/*
 * Turns one ideograph into its syllable through two per-thread stores: a table of syllables
 * already made and, behind it, the ICU transliterator that fills it. No lock is needed because
 * threads share neither.
 */
#include "Kestrine/Voice/TonelessPinyin.h"

#include <QHash>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace Kestrine::TonelessPinyin {

namespace {

std::unique_ptr<icu::Transliterator> makeTransliterator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance(
        icu::UnicodeString(u"Any-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    if (U_FAILURE(status))
        return nullptr;
    return transliterator;
}

QString transliterated(char16_t ideograph)
{
    // A failed creation is kept too, so that thread gets empty syllables from then on.
    thread_local const std::unique_ptr<icu::Transliterator> transliterator = makeTransliterator();
    if (!transliterator)
        return QString();
    icu::UnicodeString text(ideograph);
    transliterator->transliterate(text);
    // The length is passed because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length()).trimmed().toLower();
}

}

QString syllable(char16_t ideograph)
{
    // A syllable depends on the ideograph alone, so each thread transliterates every ideograph once.
    thread_local QHash<char16_t, QString> syllables;
    const auto known = syllables.constFind(ideograph);
    if (known != syllables.constEnd())
        return *known;
    const QString made = transliterated(ideograph);
    syllables.insert(ideograph, made);
    return made;
}

}
