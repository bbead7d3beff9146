#pragma once

#include "Norvelia/Document/DocumentPrompter.h"

namespace Norvelia {

// The program's answers to the document layer's questions: a save dialog where a document needs a location,
// the unsaved-changes alert before a document closes, the question about a file that another program
// changed, and the alerts for a failed save or reload. Each is shown over
// the document's first window, or on its own when the document has none.
class DocumentDialogs final : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument& document) override;
    ReviewChoice reviewUnsavedChanges(ManuscriptDocument& document) override;
    void presentSaveError(ManuscriptDocument& document, const Kestrine::Error& error) override;
    OutsideChangeChoice resolveOutsideChange(ManuscriptDocument& document) override;
    void presentReloadError(ManuscriptDocument& document, const Kestrine::Error& error) override;
};

}
