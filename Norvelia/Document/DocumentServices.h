#pragma once

#include "Kestrine/Drafts/DraftStore.h"
#include "Norvelia/Document/AtomicFileWriter.h"
#include "Norvelia/Document/DocumentModeStore.h"
#include "Norvelia/Kit/Clock.h"
#include "Norvelia/Kit/Timings.h"
#include "Norvelia/Platform/SharedInotify.h"

#include <memory>

namespace Norvelia {

// What the documents of one controller use beyond themselves: the recovery folder, the remembered modes,
// the delays and the clock they run on, the writer of their files and the one inotify instance that
// watches them all. The controller owns it and hands it to every document it makes; the defaults are the
// program's own, and tests put their own pieces in.
struct DocumentServices {
    Kestrine::DraftStore drafts = Kestrine::DraftStore::local();
    std::shared_ptr<DocumentModeStore> modes = std::make_shared<DocumentModeStore>();
    Timings timings;
    std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    std::shared_ptr<DocumentFileWriter> fileWriter = std::make_shared<AtomicFileWriter>();
    std::shared_ptr<SharedInotify> inotify = std::make_shared<SharedInotify>();
};

}
