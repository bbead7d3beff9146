#pragma once

#include "Norvelia/App/VelvaneApplication.h"

#include <functional>

class QApplication;

namespace Kestrine {
class RunDiagnostics;
}

namespace Norvelia {

class SingleInstance;

// The program as main runs it, shared with the launch test's child program.
namespace NorveliaProgram {

// Lets a write past the file-size limit fail with EFBIG, which the program reports and survives, instead of
// ending the program with SIGXFSZ. The first thing main does.
void ignoreFileSizeSignal();

// Names the program, gives it Qt's own dialog texts in Chinese, and sends Qt's messages to the run log
// instead of the terminal. The run log stays in use until the program ends.
void prepare(QApplication& application, Kestrine::RunDiagnostics& diagnostics);

// Hands the command line to the running instance and ends, or runs the program itself (as the running
// instance, or on its own where no instance can take the command line): launches with the services and runs
// until the program ends; the program's icon follows the first paint. `whenStarted` sees the application
// before its launch.
int run(QApplication& application, ApplicationServices services,
    const std::function<void(VelvaneApplication&, SingleInstance&)>& whenStarted = {});

}

}
