// The program as a second process sees it, for the launch tests: it starts like the editor (one instance
// per user, requests handed over by later launches) and prints on standard output what it shows, where voice
// writing starts and what it receives. It never asks the network, shows no welcome window, answers every
// question on its own, and its dictation engines work on fakes, so nothing records.
//
// With NORVELIA_TEST_TYPED_TEXT set, the text is typed into the first window shown, and every change of
// that manuscript's storage status is printed ("status <text>").
//
// With NORVELIA_TEST_LINGERING_END set, the program quits as soon as it has started, and its tearing down
// ("tearing down") lasts until a line comes on standard input.

#include "../Voice/OfflineModelSetup.h"
#include "FakeVoiceServices.h"
#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/App/ApplicationPrompter.h"
#include "Norvelia/App/NorveliaProgram.h"
#include "Norvelia/App/SingleInstance.h"
#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QApplication>

#include <QTimer>

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

void print(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class PrintingPrompter : public ApplicationPrompter {
public:
    int runAlert(const ApplicationAlert& alert) override
    {
        print(u"alert "_s + alert.message);
        return int(alert.buttons.size()) - 1;
    }
    void offerAlert(const ApplicationAlert& alert, std::function<void(int)>) override
    {
        print(u"offer "_s + alert.message);
    }
    std::optional<int> chooseRecoveryCopy(const RecoveryChoice&) override { return std::nullopt; }
    QStringList chooseFilesToOpen(const QString&) override { return {}; }
    std::optional<QString> chooseSaveLocation(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    void presentError(const Kestrine::Error& error) override { print(u"error "_s + error.description()); }
    void openUrl(const QUrl&) override {}
};

class DiscardingPrompter : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument&) override { return std::nullopt; }
    ReviewChoice reviewUnsavedChanges(ManuscriptDocument&) override { return ReviewChoice::dontSave; }
    void presentSaveError(ManuscriptDocument&, const Kestrine::Error&) override {}
    void resolveOutsideChange(ManuscriptDocument&, OutsideChangeAnswer answer) override
    {
        answer(OutsideChangeChoice::decideLater);
    }
    void presentReloadError(ManuscriptDocument&, const Kestrine::Error&) override {}
};

QString documentName(const ManuscriptDocument& document)
{
    return document.filePath().isEmpty() ? document.displayName() : document.filePath();
}

}

int main(int argc, char** argv)
{
    NorveliaProgram::ignoreFileSizeSignal();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    NorveliaProgram::prepare(application, Kestrine::RunDiagnostics::shared());

    ApplicationServices services;
    services.prompter = std::make_shared<PrintingPrompter>();
    services.documentPrompter = std::make_shared<DiscardingPrompter>();
    services.documentServices = std::make_shared<DocumentServices>();
    services.diagnostics = &Kestrine::RunDiagnostics::shared();
    services.checksForUpdates = false;
    services.showsOnboarding = false;
    const VoiceTestSupport::OfflineModelSetup voiceModels {Kestrine::VoiceEngineKind::appleSystem};
    const auto offlineVoice = voiceModels.managerWith(std::make_shared<DictationTestDoubles::ScriptedRecognizer>());
    services.voiceServices = [&offlineVoice] { return fakeVoiceServices(offlineVoice.get()); };
    return NorveliaProgram::run(application, std::move(services), [](VelvaneApplication& velvane, SingleInstance& instance) {
        // After the application's own receiver, which makes the windows.
        QObject::connect(&velvane.documents(), &DocumentController::windowsNeeded,
            [typedText = qEnvironmentVariable("NORVELIA_TEST_TYPED_TEXT")](ManuscriptDocument& document) mutable {
                print(u"shown "_s + documentName(document));
                if (!typedText.isEmpty() && !document.windows().isEmpty()) {
                    QObject::connect(&document, &ManuscriptDocument::storageStatusChanged, &document,
                        [&document] { print(u"status "_s + document.storageStatusText()); });
                    if (auto* window = dynamic_cast<EditorWindow*>(document.windows().constFirst()))
                        window->textView()->textCursor().insertText(std::exchange(typedText, QString()));
                }
                for (DocumentWindowHost* host : document.windows()) {
                    if (auto* window = dynamic_cast<EditorWindow*>(host)) {
                        const QString name = documentName(document);
                        QObject::connect(&window->voiceWriting(), &EditorVoiceWriting::activeChanged, window,
                            [name](bool isActive) { print((isActive ? u"voice on "_s : u"voice off "_s) + name); });
                    }
                }
            });
        QObject::connect(&instance, &SingleInstance::requestReceived, &velvane, [&velvane](const LaunchRequest& request) {
            QStringList urls;
            for (const QUrl& url : request.urls)
                urls.append(url.toString());
            print(u"request files="_s + request.files.join(u'|') + u" urls="_s + urls.join(u'|') + u" documents="_s
                + QString::number(velvane.documents().documents().size()));
        });
        print(u"primary"_s);
        if (qEnvironmentVariableIsSet("NORVELIA_TEST_LINGERING_END")) {
            QObject::connect(&velvane, &QObject::destroyed, [] {
                print(u"tearing down"_s);
                char line[8];
                std::fgets(line, sizeof line, stdin);
            });
            QTimer::singleShot(0, &velvane, &VelvaneApplication::quit);
        }
    });
}
