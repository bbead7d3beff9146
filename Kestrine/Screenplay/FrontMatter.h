#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace Kestrine {

// The optional "---" block of "key: value" lines at the top of a manuscript, which feeds the cover page.
namespace Screenplay {

// From the start of the opening "---" line (blank lines before it excluded) to the end of the closing
// "---" line, its terminator included; none when the first non-blank line is no "---" or the block
// never closes.
std::optional<TextRange> frontMatterRange(QStringView text);

// The body range of the first line after the front matter that is not blank, where a manuscript opened at
// its start is shown from; none without front matter or without such a line. Only the lines down to it are
// read, so it answers before the whole text is indexed.
std::optional<TextRange> bodyAfterFrontMatter(QStringView text);

// The key and value of a trimmed front-matter line split at its first ":" (ASCII only), both trimmed;
// none without a ":" or with an empty key.
std::optional<std::pair<QString, QString>> frontMatterEntry(QStringView trimmedLine);

}

}
