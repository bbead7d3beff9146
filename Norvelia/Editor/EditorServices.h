#pragma once

#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Kit/Timings.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <memory>
#include <optional>

namespace Kestrine {
class RunDiagnostics;
}

namespace Norvelia {

class DocumentController;
class EditorPrompter;
class HoverHint;
class IdleTurns;
class LocalFolderLibrary;
class MemoryRelease;
class ScriptEntityStore;
class VoicePresetStore;

// What an editor window works with, handed down by the program (tests hand their own). Everything it
// refers to outlives the window.
struct EditorServices {
    // Opens and closes manuscripts, and knows which are open.
    DocumentController& documents;
    // The names the author tagged, per document.
    ScriptEntityStore& entities;
    // The stored voice preset.
    VoicePresetStore& voicePresets;
    // The one hover card, hidden when the window becomes active.
    HoverHint& hoverHint;
    // The main thread's idle turns, in which the pages style and lay out their text.
    IdleTurns& idleTurns;
    // Gives the memory of a closed long text back to the system.
    MemoryRelease& memoryRelease;
    // The run log, which records mode switches.
    Kestrine::RunDiagnostics& diagnostics;
    // The left column's folders; none (tests) leaves the column empty and offers no library files.
    LocalFolderLibrary* library = nullptr;
    // Asks where to export and shows errors (the program's dialogs, or a test's answers).
    std::shared_ptr<EditorPrompter> prompter;
    // What the window's pauses and notes wait on.
    std::shared_ptr<Clock> clock;
    Timings timings;
    // What the window's dictation engine works with (tests give fakes); none: the program's own for Chinese.
    std::optional<VoiceDictationServices> voice;
};

}
