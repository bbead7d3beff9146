#pragma once

// Shared pieces of the editor window tests: a prompter that answers instead of the dialogs.

#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Editor/EditorPrompter.h"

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

}
