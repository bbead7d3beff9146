#pragma once

#include "Kestrine/Editing/TextEdit.h"
#include "Kestrine/Screenplay/ScriptLine.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace Kestrine {

// The editing commands of the markup as pure functions of the manuscript text and the selection: Return,
// Tab cycling, typed quick markers, formatting lines to a role, notes and bold. Each answers the edit to
// apply, or none when the command does not apply and the caller should do what it would do without it.
// An edit never splits a surrogate pair or a CR LF pair, never joins a lone CR with an LF or a lone high
// surrogate with a low one (a command that would is refused), and only bold may touch the front-matter
// block; each reads only the lines it works on (plus the top of the text, to find the front matter).
namespace ScriptEditing {

// Whether the typed text is one of the quick-marker keys ("!", "！", "+", "＋", "@", "#", "¥", "￥", "%",
// "％", "/").
bool supportsQuickMarker(QStringView typed);

// Typing a marker key with the caret at the end of an empty line (or of a line holding only a marker)
// writes the marker's canonical prefix, such as "# " or "// ", instead.
std::optional<TextEdit> quickMarker(QStringView typed, const QString& text, TextRange selection);

// Return at the end of a non-empty line: makes an implied role explicit and starts the next line with
// the marker that follows the line's role. `newline` is the line break to insert; `indexedLine` is the
// index's line at the caret when the index is current (it is ignored when its body range differs).
std::optional<TextEdit> enter(const QString& text, TextRange selection, const QString& newline,
                              const std::optional<ScriptLine>& indexedLine);

// Tab (Shift-Tab with `reverse`): gives the selected lines the next (previous) role of the cycle scene,
// action, character, dialogue, paren, transition, subtitle, starting from the first line's role.
std::optional<TextEdit> cycle(const QString& text, TextRange selection, bool reverse);

// Rewrites the selected lines in `role`; an empty line gets the role's placeholder, selected. A page
// break on a line with text is inserted as a line of its own before it. None for `meta` and `blank`,
// and when the lines already read that way.
std::optional<TextEdit> format(LineRole role, const QString& text, TextRange selection);

// Turns the selected lines into notes ("// "), or back when every line with text already is one.
std::optional<TextEdit> toggleNote(const QString& text, TextRange selection);

// Adds "**" emphasis around the selection, or removes it when the selection is (or is inside) a pair.
std::optional<TextEdit> bold(const QString& text, TextRange selection);

}

}
