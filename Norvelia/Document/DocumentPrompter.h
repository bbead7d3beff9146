#pragma once

#include "Kestrine/Foundation/Error.h"

#include <QString>

#include <functional>
#include <optional>

namespace Norvelia {

class ManuscriptDocument;

// The questions the document layer asks the author: where to save a document that needs a location, what
// to do with unsaved changes before a document closes or with a file that another program changed, and the
// reports of a failed save or reload. The program answers them with dialogs (DocumentDialogs); tests answer
// them without any window.
class DocumentPrompter {
public:
    enum class ReviewChoice { save, dontSave, cancel };
    // After another program changed the file: save the author's text over it, read the file again, or
    // decide later (the text stays in the recovery copy and saving in place waits).
    enum class OutsideChangeChoice { keepMine, reload, decideLater };
    using OutsideChangeAnswer = std::function<void(OutsideChangeChoice)>;

    virtual ~DocumentPrompter() = default;

    // The file to save the document as; none when the author cancels.
    virtual std::optional<QString> chooseSaveLocation(ManuscriptDocument& document) = 0;

    // Whether the document's unsaved changes are saved, dropped, or the close is called off.
    virtual ReviewChoice reviewUnsavedChanges(ManuscriptDocument& document) = 0;

    // Shows why a save of the document failed.
    virtual void presentSaveError(ManuscriptDocument& document, const Kestrine::Error& error) = 0;

    // What to do with the document's file, which another program changed while it was open; the answer comes
    // now or later, or never when the question goes unanswered. Whether autosave or the author's own save
    // found the change, the question never takes the keys the author types: only a click answers it.
    virtual void resolveOutsideChange(ManuscriptDocument& document, OutsideChangeAnswer answer) = 0;

    // Shows why the document's file could not be read again.
    virtual void presentReloadError(ManuscriptDocument& document, const Kestrine::Error& error) = 0;
};

}
