#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace Norvelia {

// Where a document's text stands against its file and its recovery copy, as far as its footer tells.
struct StorageState {
    quint64 revision = 0;
    std::optional<quint64> diskRevision;
    std::optional<quint64> draftRevision;
    bool isUntitled = false;
    bool isOutsideChangePending = false;
    std::optional<QString> saveFailure;
    std::optional<QString> draftFailure;
    bool hasCleanupFailure = false;
    // Nothing is at the file's path any more: it was deleted or moved away.
    bool isFileGone = false;
};

// The one-line storage status of a document's windows: the newest trouble first, then where the text is kept.
QString storageStatusText(const StorageState& state);

// What the question about another program's change says of the author's version: it names the recovery copy
// only when one holds the current text, and why none does when writing it failed.
QString outsideChangeQuestionDetail(const StorageState& state);

}
