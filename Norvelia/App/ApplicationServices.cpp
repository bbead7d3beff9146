/*
 * Assembles the parts the running program uses, leaving every field not set here at its default
 * from the struct.
 */
#include "Norvelia/App/ApplicationServices.h"

#include "Norvelia/App/ApplicationDialogs.h"
#include "Norvelia/Document/DocumentDialogs.h"
#include "Norvelia/Document/DocumentServices.h"
#include "Norvelia/Library/LocalFolderLibrary.h"

namespace Norvelia {

ApplicationServices ApplicationServices::program(Kestrine::RunDiagnostics& diagnostics)
{
    ApplicationServices services;
    services.prompter = std::make_shared<ApplicationDialogs>();
    services.documentPrompter = std::make_shared<DocumentDialogs>();
    services.documentServices = std::make_shared<DocumentServices>();
    // Needs documentServices made first. Replacing services.clock later would not reach the
    // documents, which keep the clock assigned here.
    services.documentServices->clock = services.clock;
    services.diagnostics = &diagnostics;
    services.library = std::make_shared<LocalFolderLibrary>(services.settings, LibraryBookmarks::system(), true);
    return services;
}

}
