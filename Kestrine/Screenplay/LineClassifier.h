#pragma once

#include "Kestrine/Screenplay/LineRole.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Kestrine {

// The rules that classify one line of the markup. Every function takes the trimmed body of a line and is
// pure; the shared tables are built once and read from any thread.
namespace Screenplay {

struct MarkedLine {
    LineRole role;
    QString content;

    friend bool operator==(const MarkedLine&, const MarkedLine&) = default;
};

// The role and content of a line that carries an explicit marker, or none for an unmarked line.
// Never gives `meta` or `blank`.
std::optional<MarkedLine> parseMarkedLine(QStringView trimmedLine);

// The role of an unmarked line under the dialogue context.
LineRole implicitRole(QStringView trimmedLine, bool isDialogueContext);

// Whether the line opens with an interior / exterior token ("内", "外", "内外" or "内/外" as its first
// white-space-separated token): such a line is a scene heading without any marker.
bool hasInteriorExteriorToken(QStringView trimmedLine);

// The text in full-width parentheses, adding only a missing side; the empty text becomes "（轻声）".
QString wrapParenthetical(QStringView text);

// The role set by "@" + `word`, looked up in lower case, or none when the word is no role keyword.
std::optional<LineRole> roleForKeyword(QStringView word);

// The names mentioned with "@" in the content of an action line, in text order, each trimmed (a mention
// that trims to nothing gives an empty name).
QStringList mentionedCharacters(QStringView actionContent);

// The speaker named by a character cue: its content without parenthetical groups, trimmed.
QString cueName(QStringView cueContent);

}

}
