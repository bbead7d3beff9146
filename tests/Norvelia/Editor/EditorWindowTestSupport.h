#pragma once

// Shared pieces of the editor window tests: a prompter that answers instead of the dialogs, and what the
// windows use of the program.

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/ScriptEntityStore.h"
#include "Norvelia/Editor/EditorPrompter.h"
#include "Norvelia/Editor/EditorServices.h"

#include <QList>
#include <QString>

#include <optional>

namespace EditorWindowTestSupport {

// Answers the save dialog with a path given beforehand (none: the author cancels) and keeps the errors.
class AnsweringPrompter final : public Norvelia::EditorPrompter {
public:
    std::optional<QString> chooseExportPath(QWidget&, const SaveRequest& request) override
    {
        requests.append(request);
        return answer;
    }
    void presentError(QWidget&, const Kestrine::Error& error) override { errors.append(error); }

    std::optional<QString> answer;
    QList<SaveRequest> requests;
    QList<Kestrine::Error> errors;
};

// The test's controller, one entity store over the test program's own settings, the run log, no hover card.
inline Norvelia::EditorServices testEditorServices(Norvelia::DocumentController& controller)
{
    static Norvelia::ScriptEntityStore entities;
    return {controller, entities, Kestrine::RunDiagnostics::shared()};
}

}
