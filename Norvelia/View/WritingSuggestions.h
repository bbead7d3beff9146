#pragma once

#include "Kestrine/Editing/TextEdit.h"
#include "Kestrine/Foundation/TextRange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Norvelia {

// What the completion list offers at the caret: after "@" the script's character names, after "·" seven
// ready-made markup lines. `range` runs from the trigger through the caret and is what accepting replaces;
// `isInline` says that other text stands before the trigger on its line, so only a bare name or label goes in.
struct WritingSuggestions {
    struct Option {
        QString label;
        QString hint;
        QString insertion;
        // The part of `insertion` selected after inserting it, for the author to type over.
        QString placeholder;

        friend bool operator==(const Option&, const Option&) = default;
    };

    Kestrine::TextRange range;
    QList<Option> options;
    bool isInline = false;
};

// The seven snippets "·" offers, in offer order.
const QList<WritingSuggestions::Option>& builtInWritingSnippets();

// The offer for the caret (an empty selection) in `text`, or none when no trigger applies.
std::optional<WritingSuggestions> computeSuggestions(const QString& text, Kestrine::TextRange selection,
                                                     const QStringList& knownCharacters);

// The same offer from the caret's line alone: `prefix` is the part of the line before the caret, and the
// line starts at `lineStart` of the text.
std::optional<WritingSuggestions> computeLineSuggestions(QStringView prefix, qsizetype lineStart,
                                                         const QStringList& knownCharacters);

// Whether `option` matches the lower-cased `query` (white space removed). With `excludesExactMatch` an
// option whose label is the query itself is no longer offered.
bool candidateMatches(const WritingSuggestions::Option& option, const QString& query, bool excludesExactMatch);

// The edit that accepting option `index` of `suggestions` makes, or none for an index out of range.
std::optional<Kestrine::TextEdit> candidateEdit(qsizetype index, const WritingSuggestions& suggestions);

}
