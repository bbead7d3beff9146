#pragma once

#include <QString>

namespace Kestrine {

// The user's own owner-only (0700) folder for temporary files such as the exported diagnostics summary, so
// nothing is ever written under a fixed name in the shared /tmp. It lives in the user's runtime folder when
// the session has one, otherwise in the user's cache folder.
namespace PrivateFolder {

// The folder's path ("<runtime or cache folder>/Norvelia"); it is not created here.
QString location();

// Creates the folder (and its parents) when missing and makes sure it is a real folder of this user with
// mode 0700, tightening the mode when needed. False, with errno set, when that cannot be ensured.
bool make(const QString& path);

}

}
