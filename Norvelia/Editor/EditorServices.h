#pragma once

namespace Kestrine {
class RunDiagnostics;
}

namespace Norvelia {

class DocumentController;
class HoverHint;
class ScriptEntityStore;

// What an editor window uses of the program, handed to it by the application: the document controller that
// opens and closes manuscripts, the tagged entities, the run log and the hover card (none in tests).
struct EditorServices {
    DocumentController& documents;
    ScriptEntityStore& entities;
    Kestrine::RunDiagnostics& diagnostics;
    HoverHint* hoverHint = nullptr;
};

}
