#pragma once

#include <QString>

namespace Kestrine {

// The sound of a Chinese ideograph as plain Latin letters without tone marks ("李" gives "li", "默" and
// "墨" both give "mo"), for telling homophones of a character's name. Made with ICU's "Any-Latin;
// Latin-ASCII" transliteration. Any thread may call it: each thread builds its own transliterator (ICU's is
// not thread-safe) and remembers the syllables it has made.
namespace TonelessPinyin {

// The syllable trimmed and in lower case; empty when the transliteration is unavailable.
QString syllable(char16_t ideograph);

}

}
