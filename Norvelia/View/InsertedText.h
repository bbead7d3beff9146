#pragma once

#include <QString>

namespace Norvelia {

// Text coming into the manuscript from outside the keyboard (paste, drop, input-method commit, dictation)
// without what would make every later save fail: the control characters 00-08, 0B, 0E-1F and 7F and
// unpaired surrogates are dropped. Qt's frame marks U+FDD0 and U+FDD1 become "\n", as when a text is loaded.
QString cleanInsertedText(const QString& text);

}
