#pragma once

#include "Kestrine/Screenplay/ScriptIndex.h"

#include <QString>

namespace Norvelia {

// The texts of the editor window's footer and of its focus-mode corner, made from the applied index.

// "·  12 场  ·  3400 字" for a screenplay, "·  3400 字" for a note.
QString countLabelText(const Kestrine::ScriptIndex& index, bool isNoteMode);
// "03 场 · 1250 字" (at least "01 场") for a screenplay, "笔记 · 1250 字" for a note.
QString cornerLabelText(const Kestrine::ScriptIndex& index, bool isNoteMode);
// The number of lines of the index that start at or before the caret (0 before the first line).
qsizetype linesStartingAtOrBefore(const Kestrine::ScriptIndex& index, qsizetype caret);
// "第 K 行", at least line 1.
QString locationLabelText(qsizetype lineCount);
// The key of a document in the entity store: its standardised file path, else its display name.
QString entityDocumentKey(const QString& filePath, const QString& displayName);

}
