#pragma once

#include <QString>

namespace Kestrine {

// The running program's version and build, fixed when it is built (the project's version and build number
// in CMake), so the run log, the legal notice and the update check all read the same values.
namespace ApplicationInfo {

QString version();
QString build();

}

}
