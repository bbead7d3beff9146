/*
 * Converts modes to their stored names and back through one table, so both directions agree.
 */
#include "Norvelia/Document/DocumentMode.h"

#include "Kestrine/Foundation/RawValues.h"

using namespace Kestrine;

namespace Norvelia {

namespace {

// DocumentModeStore keeps these strings in the settings; a renamed one would make modes remembered
// earlier read as none.
constexpr std::array<RawValues::Name<DocumentMode>, allDocumentModes.size()> modeNames = {{
    {DocumentMode::screenplay, u"screenplay"},
    {DocumentMode::note, u"note"},
}};
static_assert(RawValues::isInDeclarationOrder(modeNames));

}

QString documentModeRawValue(DocumentMode mode)
{
    return RawValues::rawValue(modeNames, mode);
}

std::optional<DocumentMode> documentModeFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(modeNames, rawValue);
}

}
