#pragma once

#include "Document/DocumentMode.h"

#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Remembers the mode of every manuscript file across launches, so a file opens again in the mode it was
// last saved or switched in. The settings hold one dictionary of standardised file path to mode raw value
// as a single value under `key`; entries are never removed.
//
// The store does not lock inside its operations: every caller holds `lock` around each call and takes no
// other lock while holding it. With the lock held it may be called from any thread.
class DocumentModeStore final {
public:
    // Makes the settings object to read or write; called once per operation, under the caller's lock.
    using SettingsProvider = std::function<std::unique_ptr<QSettings>()>;

    static inline const QString key = QStringLiteral("Norvelia.DocumentModes.v1");

    // The process-wide store on the standard settings (organisation and application "Norvelia").
    static DocumentModeStore& shared();

    explicit DocumentModeStore(SettingsProvider settingsProvider);
    DocumentModeStore(const DocumentModeStore&) = delete;
    DocumentModeStore& operator=(const DocumentModeStore&) = delete;

    // The remembered mode of the file, or none when nothing readable is remembered for it.
    std::optional<DocumentMode> mode(const QString& filePath) const;

    // Remembers `mode` for the file, replacing any earlier entry.
    void setMode(DocumentMode mode, const QString& filePath);

    // The form a file path takes as a key: absolute, with "." and ".." resolved and repeated separators
    // collapsed; symbolic links are kept as they are.
    static QString standardizedPath(const QString& filePath);

    std::mutex lock;

private:
    const SettingsProvider settingsProvider;
};
