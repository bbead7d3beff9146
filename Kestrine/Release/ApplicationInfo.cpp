/*
 * Converts the two values fixed at build time from UTF-8.
 */
#include "Kestrine/Release/ApplicationInfo.h"

namespace Kestrine::ApplicationInfo {

QString version()
{
    return QString::fromUtf8(NORVELIA_VERSION);
}

QString build()
{
    return QString::fromUtf8(NORVELIA_BUILD);
}

}
