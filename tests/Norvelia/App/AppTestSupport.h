#pragma once

// Shared pieces of the application tests: answers to the application's questions, and a fixture with the
// application set up as the program sets it up, but with a run log of its own, no library, no network, no
// welcome window, no tray, dictation engines on fakes (nothing records), and documents whose questions the
// test answers.

#include "../Document/DocumentTestSupport.h"
#include "../Voice/OfflineModelSetup.h"
#include "FakeVoiceServices.h"
#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/App/ApplicationActions.h"
#include "Norvelia/App/ApplicationPrompter.h"
#include "Norvelia/App/VelvaneApplication.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Editor/EditorWindow.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <memory>

namespace AppTestSupport {

using namespace DocumentTestSupport;

// Answers the application's questions from lists prepared by the test, and notes what it was asked.
class RecordingPrompter : public ApplicationPrompter {
public:
    int runAlert(const ApplicationAlert& alert) override
    {
        alerts.append(alert);
        if (whenAlerted)
            whenAlerted();
        return alertAnswers.isEmpty() ? int(alert.buttons.size()) - 1 : alertAnswers.takeFirst();
    }
    void offerAlert(const ApplicationAlert& alert, std::function<void(int)> answered) override
    {
        offers.append({alert, std::move(answered)});
    }
    std::optional<int> chooseRecoveryCopy(const RecoveryChoice& choice) override
    {
        recoveryChoices.append(choice);
        return recoveryAnswer;
    }
    QStringList chooseFilesToOpen(const QString& startFolder) override
    {
        dialogFolders.append(startFolder);
        return filesToOpen;
    }
    std::optional<QString> chooseSaveLocation(
        const QString& title, const QString& proposedName, const QString& startFolder) override
    {
        saveRequests.append({title, proposedName});
        dialogFolders.append(startFolder);
        return saveLocation;
    }
    void presentError(const Error& error) override { errors.append(error.description()); }
    void openUrl(const QUrl& url) override { openedUrls.append(url); }

    QList<ApplicationAlert> alerts;
    QList<int> alertAnswers;
    std::function<void()> whenAlerted;
    // The offered alerts, each with what a click on one of its answers does.
    struct Offer {
        ApplicationAlert alert;
        std::function<void(int)> answered;
    };
    QList<Offer> offers;
    QList<RecoveryChoice> recoveryChoices;
    std::optional<int> recoveryAnswer;
    QStringList filesToOpen;
    QList<std::pair<QString, QString>> saveRequests;
    QStringList dialogFolders;
    std::optional<QString> saveLocation;
    QStringList errors;
    QList<QUrl> openedUrls;
};

// The run log's lines, from the file of this launch.
inline QStringList logLines(const RunDiagnostics& log)
{
    return QString::fromUtf8(contents(log.currentFilePath())).split(u'\n', Qt::SkipEmptyParts);
}

// The application as the program makes it, with the test's answers, a run log of its own and the test's
// clock, which moves on as the test waits.
class ApplicationFixture : public DocumentTimeFixture {
protected:
    void SetUp() override
    {
        QDir(recoveryFolder()).removeRecursively();
        makeApplication();
    }
    void TearDown() override
    {
        application.reset();
        writer->openGate();
    }

    ApplicationServices testApplicationServices()
    {
        ApplicationServices made;
        made.prompter = prompter;
        made.documentPrompter = documentPrompter;
        made.documentServices = services;
        made.diagnostics = diagnostics.get();
        made.settings = Settings::inFile(folder.filePath(u"settings.ini"_s));
        made.checksForUpdates = false;
        made.showsOnboarding = false;
        made.clock = clock;
        made.timings.deferredLaunchDelay = 1ms;
        made.timings.voiceCaptureDelay = 5ms;
        made.voiceServices = [this] { return fakeVoiceServices(offlineVoice.get()); };
        made.voiceCapture.isSystemTrayAvailable = [] { return false; };
        return made;
    }

    // The application of the services, its program's end counted in `quits`.
    void makeApplication(ApplicationServices made)
    {
        application = std::make_unique<VelvaneApplication>(std::move(made));
        QObject::connect(application.get(), &VelvaneApplication::programEnded, [this] { ++quits; });
    }
    void makeApplication() { makeApplication(testApplicationServices()); }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        return DocumentTestSupport::writeFile(folder, name, bytes);
    }

    DocumentController& documents() const { return application->documents(); }

    // The editor window of the document.
    static EditorWindow& windowOf(const ManuscriptDocument& document)
    {
        return *dynamic_cast<EditorWindow*>(document.windows().constFirst());
    }

    // Makes the window the active one, as the author's click would.
    static void activate(EditorWindow& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The menu action of that title in that menu.
    QAction* action(const QString& menu, const QString& title) const
    {
        for (const ApplicationActions::Menu& built : application->actions().menus()) {
            if (built.title != menu)
                continue;
            for (QAction* item : built.actions) {
                if (item && item->text() == title)
                    return item;
            }
        }
        ADD_FAILURE() << "no item " << title.toStdString() << " in " << menu.toStdString();
        return nullptr;
    }

    void trigger(const QString& menu, const QString& title) const
    {
        application->actions().refreshEnabledStates();
        if (QAction* item = action(menu, title))
            item->trigger();
    }

    QTemporaryDir folder {TestEnvironment::homePath() + u"/app-XXXXXX"_s};
    std::unique_ptr<RunDiagnostics> diagnostics = std::make_unique<RunDiagnostics>(
        folder.filePath(u"Diagnostics"_s), folder.filePath(u"Private"_s));
    std::shared_ptr<TestWriter> writer = std::make_shared<TestWriter>();
    std::shared_ptr<RecordingPrompter> prompter = std::make_shared<RecordingPrompter>();
    std::shared_ptr<ScriptedPrompter> documentPrompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<DocumentServices> services = testServices(writer, clock);
    VoiceTestSupport::OfflineModelSetup voiceModels {Kestrine::VoiceEngineKind::appleSystem};
    std::unique_ptr<WhisperOfflineManager> offlineVoice =
        voiceModels.managerWith(std::make_shared<DictationTestDoubles::ScriptedRecognizer>());
    std::unique_ptr<VelvaneApplication> application;
    int quits = 0;
};

}
