#pragma once

#include <QString>

namespace Kestrine {

// The running program's build, set once by the application at start-up; its version is QCoreApplication's
// application version. The run log's header and the legal notice read both, each with its own fallback.
namespace ApplicationInfo {

void setBuild(const QString& build);
// Empty until set.
QString build();

}

}
