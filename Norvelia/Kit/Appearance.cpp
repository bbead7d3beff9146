/*
 * Turns appearances into text and back through one table that both directions share, so what one
 * writes the other can read.
 */
#include "Norvelia/Kit/Appearance.h"

#include "Kestrine/Foundation/RawValues.h"

using namespace Kestrine;

namespace Norvelia {

namespace {

// Sized by allAppearances: a case added there needs its row here.
constexpr std::array<RawValues::Name<Appearance>, allAppearances.size()> appearanceNames = {{
    {Appearance::light, u"light"},
    {Appearance::dark, u"dark"},
    {Appearance::highContrastLight, u"highContrastLight"},
    {Appearance::highContrastDark, u"highContrastDark"},
}};
static_assert(RawValues::isInDeclarationOrder(appearanceNames));

}

QString appearanceRawValue(Appearance appearance)
{
    return RawValues::rawValue(appearanceNames, appearance);
}

std::optional<Appearance> appearanceFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(appearanceNames, rawValue);
}

}
