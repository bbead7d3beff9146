#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QUrl>

namespace Kestrine {

using namespace Qt::StringLiterals;

// The makers' announcement and feedback channel, and the full legal, privacy and licence notice that the
// application shows. The notice names the open-source components the program uses and carries the
// running program's version and build.
namespace LegalCompliance {

inline constexpr auto officialChannelURLString = "https://github.com/velmora/norvelia-releases/discussions"_L1;

// Made once, on first use, from officialChannelURLString.
const QUrl& officialChannelURL();

// Five blocks joined by an empty line: the header with version and build, ownership and privacy, fonts
// and icons, the components this program uses on Linux, the MIT licence. Version and build are
// ApplicationInfo's.
QString fullNotice();

}

}
