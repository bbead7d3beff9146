#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Norvelia {

// How a manuscript is shown: styled as a screenplay (the default of a new document) or as a plain note.
// The raw value of a mode is its case name, which is also how the mode is remembered per file.
enum class DocumentMode {
    screenplay,
    note,
};

inline constexpr std::array<DocumentMode, 2> allDocumentModes = {DocumentMode::screenplay, DocumentMode::note};

QString documentModeRawValue(DocumentMode mode);

// The mode whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<DocumentMode> documentModeFromRawValue(QStringView rawValue);

}
