#pragma once

#include <QString>

namespace Kestrine {

// The user's own owner-only (0700) folder for temporary files such as the exported diagnostics summary, so
// nothing is ever written under a fixed name in the shared /tmp. It lives in the user's runtime folder when
// the session has one, otherwise in the user's cache folder.
namespace PrivateFolder {

// The folder's path ("<runtime or cache folder>/Norvelia"); it is not created here
// (FileOperations::makeOwnerOnlyFolder does that).
QString location();

}

}
