#pragma once

#include "Norvelia/App/QuickVoiceCaptureController.h"
#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Kit/Timings.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <functional>
#include <memory>

namespace Kestrine {
class RunDiagnostics;
}

namespace Norvelia {

class ApplicationPrompter;
class DocumentPrompter;
class LocalFolderLibrary;
struct DocumentServices;

// What the application is made of. The program's own parts come from program(); tests put in answers
// instead of dialogs, a log of their own, no library, no network and a clock they move by hand.
struct ApplicationServices {
    std::shared_ptr<ApplicationPrompter> prompter;
    std::shared_ptr<DocumentPrompter> documentPrompter;
    std::shared_ptr<DocumentServices> documentServices;
    Kestrine::RunDiagnostics* diagnostics = nullptr;
    // None: editor windows without a library.
    std::shared_ptr<LocalFolderLibrary> library;
    Settings settings;
    bool checksForUpdates = true;
    bool showsOnboarding = true;
    // What the application's and its windows' delays wait on, and the delays.
    std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    Timings timings;
    // What each editor window's dictation engine works with; none: the program's own (the microphone).
    std::function<VoiceDictationServices()> voiceServices;
    QuickVoiceCaptureController::Options voiceCapture;

    // The program's dialogs, the folder library over the user's settings, the application's clock for
    // the documents too, and the run log given.
    static ApplicationServices program(Kestrine::RunDiagnostics& diagnostics);
};

}
