#pragma once

// Shared pieces of the editor window tests: a prompter that answers instead of the dialogs, and the
// services of the windows a test makes.

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Kestrine/Foundation/Error.h"
#include "ManualClock.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Document/ScriptEntityStore.h"
#include "Norvelia/Editor/EditorPrompter.h"
#include "Norvelia/Editor/EditorServices.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/View/IdleWork.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/Voice/VoicePresetStore.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace EditorWindowTestSupport {

using namespace Qt::StringLiterals;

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

// What the editor windows of a test work with: stores in settings files of their own, a run log of their
// own, a clock that moves only when the test moves it, idle turns whose budget is counted in reads of a
// clock of their own, the program's timings and a prompter that answers. Outlives the windows made with it.
struct EditorTestServices {
    explicit EditorTestServices(Norvelia::DocumentController& documents)
        : documents(documents)
    {
    }
    // The windows made with these services go first: closing their documents takes them away, so that no
    // window of one test lives on into the next on services that are gone.
    ~EditorTestServices()
    {
        const QList<Norvelia::ManuscriptDocument*> open = documents.documents();
        for (Norvelia::ManuscriptDocument* document : open)
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EditorTestServices(const EditorTestServices&) = delete;
    EditorTestServices& operator=(const EditorTestServices&) = delete;

    Norvelia::EditorServices services(Norvelia::LocalFolderLibrary* library = nullptr,
        std::optional<Norvelia::VoiceDictationServices> voice = std::nullopt)
    {
        return {documents, entities, voicePresets, hoverHint, idleTurns, diagnostics, library, prompter,
            clock, timings, std::move(voice)};
    }

    Norvelia::DocumentController& documents;
    QTemporaryDir folder;
    Norvelia::ScriptEntityStore entities {Norvelia::Settings::inFile(folder.filePath(u"entities.ini"_s))};
    Norvelia::VoicePresetStore voicePresets {Norvelia::Settings::inFile(folder.filePath(u"voice.ini"_s))};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Norvelia::Timings timings;
    Norvelia::HoverHint hoverHint {*clock, timings.hoverCardDelay};
    ManualClock idleClock {std::chrono::milliseconds(1)};
    Norvelia::IdleTurns idleTurns {idleClock};
    Kestrine::RunDiagnostics diagnostics {folder.filePath(u"Diagnostics"_s), folder.filePath(u"Export"_s)};
    std::shared_ptr<AnsweringPrompter> prompter = std::make_shared<AnsweringPrompter>();
};

}
