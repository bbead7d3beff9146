#pragma once

#include "Norvelia/Document/DocumentMode.h"
#include "Norvelia/Platform/Settings.h"

#include <QString>

#include <mutex>
#include <optional>

namespace Norvelia {

// Remembers the mode of every manuscript file across launches, so a file opens again in the mode it was
// last saved or switched in. The settings hold one dictionary of standardised file path to mode raw value
// as a single value; entries are never removed. Any thread may call it: each call reads or writes the
// settings under the store's own lock.
class DocumentModeStore final {
public:
    explicit DocumentModeStore(Settings settings = {});
    DocumentModeStore(const DocumentModeStore&) = delete;
    DocumentModeStore& operator=(const DocumentModeStore&) = delete;

    // The remembered mode of the file, or none when nothing readable is remembered for it.
    std::optional<DocumentMode> mode(const QString& filePath) const;

    // Remembers `mode` for the file, replacing any earlier entry.
    void setMode(DocumentMode mode, const QString& filePath);

    // The form a file path takes as a key: absolute, with "." and ".." resolved and repeated separators
    // collapsed; symbolic links are kept as they are.
    static QString standardizedPath(const QString& filePath);

private:
    const Settings settings;
    // Makes each read-modify-write of the dictionary one step.
    mutable std::mutex lock;
};

}
