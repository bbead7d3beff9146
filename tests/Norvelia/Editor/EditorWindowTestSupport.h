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
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Kit/HoverHint.h"
#include "Norvelia/Kit/MemoryRelease.h"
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

// The editor window of a document that has one.
inline Norvelia::EditorWindow& windowOf(Norvelia::ManuscriptDocument& document)
{
    return *dynamic_cast<Norvelia::EditorWindow*>(document.windows().constFirst());
}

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

    // Every document the controller shows without a window gets an editor window made with these services.
    void makeWindowsWhenNeeded()
    {
        QObject::connect(&documents, &Norvelia::DocumentController::windowsNeeded,
            [this](Norvelia::ManuscriptDocument& document) {
                auto* window = new Norvelia::EditorWindow(document, services());
                document.addWindow(*window);
            });
    }

    Norvelia::EditorServices services(Norvelia::LocalFolderLibrary* library = nullptr,
        std::optional<Norvelia::VoiceDictationServices> voice = std::nullopt)
    {
        return {documents, entities, voicePresets, hoverHint, idleTurns, memoryRelease, diagnostics, library, prompter,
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
    // Counts the releases of freed memory the windows asked for, in place of giving any back; a text of
    // this many characters is long.
    static constexpr qsizetype longTextLength = 4000;
    int memoryReleases = 0;
    Norvelia::MemoryRelease memoryRelease {[this] { ++memoryReleases; }, longTextLength};
    Kestrine::RunDiagnostics diagnostics {folder.filePath(u"Diagnostics"_s), folder.filePath(u"Export"_s)};
    std::shared_ptr<AnsweringPrompter> prompter = std::make_shared<AnsweringPrompter>();
};

}
