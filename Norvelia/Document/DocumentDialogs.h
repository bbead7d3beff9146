#pragma once

#include "Norvelia/Document/DocumentPrompter.h"

#include <QHash>
#include <QPointer>

namespace Norvelia {

class ClickOnlyQuestion;

// The program's answers to the document layer's questions: a save dialog where a document needs a location,
// the unsaved-changes alert before a document closes, the question about a file that another program
// changed, and the alerts for a failed save or reload. Each is shown over the document's first window, or on
// its own when the document has none. The question about another program's change is no dialog: it sits in
// the document's window, one at a time, takes no key, and goes by itself once the change is settled another
// way.
class DocumentDialogs final : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument& document) override;
    ReviewChoice reviewUnsavedChanges(ManuscriptDocument& document) override;
    void presentSaveError(ManuscriptDocument& document, const Kestrine::Error& error) override;
    void resolveOutsideChange(ManuscriptDocument& document, OutsideChangeAnswer answer) override;
    void presentReloadError(ManuscriptDocument& document, const Kestrine::Error& error) override;

private:
    // A question goes when its document does, so every live question's document is live.
    QHash<const ManuscriptDocument*, QPointer<ClickOnlyQuestion>> unaskedQuestions;
};

}
