#pragma once

#include <QStringList>

namespace Norvelia::ProgramModules {

// The command-line switch that makes the program load its modules and end instead of starting: how a build
// checks that the program it made finds them where the build put them.
inline constexpr const char* checkSwitch = "--check-modules";

// Loads every module the program may load later (the PDF writer, the voice engine) through the loader it
// uses then; answers why each one that failed cannot be loaded, nothing when all load.
QStringList loadFailures();

}
