#pragma once

#include <QString>

namespace Kestrine::OnDemandModule {

// The folder of the program's modules: the parts that link large libraries the first window does not need
// (the PDF writer, the voice engine), loaded when they are first used. It lies beside the program's own
// folder, in the build tree as when installed.
QString folder();

// What the entry function `entry` (extern "C", without arguments) of the module `name` answers, the module
// loaded on first use and kept for the rest of the run; none when the module or its entry cannot be
// loaded. Any thread.
const void* load(const QString& name, const char* entry);

// Why the module `name` cannot be loaded, in words for the author: the file that is missing and the folder it
// was looked for in, or what the system's loader answered. Empty when it loads. Any thread.
QString loadFailure(const QString& name, const char* entry);

// The module's table of functions of type Table.
template <typename Table>
const Table* table(const QString& name, const char* entry)
{
    return static_cast<const Table*>(load(name, entry));
}

}
