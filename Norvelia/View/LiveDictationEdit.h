#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace Norvelia {

// Keeps partial dictated text in step with the edits made around it. The partial text is on screen but in
// no step of the undo history, so the history counts positions in the text without it, and an edit made
// while it shows is recorded at those positions. An edit that touches the partial text ends it: what is
// left of it becomes ordinary text, recorded with that edit, so the history still matches the text and
// nothing the author sees goes missing on undo.
namespace LiveDictationEdit {

// `removed` at `position` became `inserted`.
struct Replacement {
    qsizetype position = 0;
    QString removed;
    QString inserted;

    friend bool operator==(const Replacement&, const Replacement&) = default;
};

struct TrackedEdit {
    // Where the partial text stands after the edit; none when the edit ended it.
    std::optional<Kestrine::TextRange> live;
    // The edit as the undo history records it.
    Replacement recorded;
};

// `edit` was made while the partial text `liveText` stood at `live`.
TrackedEdit trackEdit(Kestrine::TextRange live, QStringView liveText, const Replacement& edit);

}

}
