#pragma once

#include "Error.h"

#include <QString>

#include <optional>

class ManuscriptDocument;

// The questions the document layer asks the author: where to save a document that needs a location, what
// to do with unsaved changes before a document closes, and the report of a failed save. The program answers
// them with dialogs (DocumentDialogs); tests answer them without any window.
class DocumentPrompter {
public:
    enum class ReviewChoice { save, dontSave, cancel };

    virtual ~DocumentPrompter() = default;

    // The file to save the document as; none when the author cancels.
    virtual std::optional<QString> chooseSaveLocation(ManuscriptDocument& document) = 0;

    // Whether the document's unsaved changes are saved, dropped, or the close is called off.
    virtual ReviewChoice reviewUnsavedChanges(ManuscriptDocument& document) = 0;

    // Shows why a save of the document failed.
    virtual void presentSaveError(ManuscriptDocument& document, const Error& error) = 0;
};
