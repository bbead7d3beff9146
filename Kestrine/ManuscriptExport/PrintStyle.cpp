/*
 * Holds the page design as one constant table, a row per print style, and answers raw value,
 * layout and hash queries from it. Body styles are also found by raw value when script lines are
 * turned into paragraphs, so changing a string here changes which lines get printed.
 */
#include "Kestrine/ManuscriptExport/PrintStyle.h"

#include "Kestrine/Foundation/RawValues.h"

namespace Kestrine {

namespace {

// Layout values are positional and follow PrintLayout's field order: the scene row reads as 12 pt
// type, 31 pt indents on both sides, 19.5 pt before and 5.25 pt after.
struct StyleEntry {
    PrintStyle value;
    const char16_t* rawValue;
    PrintLayout layout;
};

using enum PrintAlignment;

// fontSize, leftIndent, rightIndent, spaceBefore, spaceAfter, bold, alignment, keepWithNext
constexpr std::array<StyleEntry, allPrintStyles.size()> styleTable = {{
    {PrintStyle::episode, u"episode", {16, 0, 0, 0, 5.25, true, center, true}},
    {PrintStyle::scene, u"scene", {12, 31, 31, 19.5, 5.25, true, left, true}},
    {PrintStyle::action, u"action", {12, 14, 22, 5.25, 5.25, false, justified, false}},
    {PrintStyle::character, u"character", {12, 182, 0, 5.25, 0, true, left, true}},
    {PrintStyle::dialogue, u"dialogue", {12, 103, 103, 0, 5.25, false, justified, false}},
    {PrintStyle::paren, u"paren", {9, 149, 0, 0, 0, true, left, true}},
    {PrintStyle::transition, u"transition", {12, 268, 0, 5.25, 5.25, true, left, false}},
    {PrintStyle::subtitle, u"subtitle", {12, 27, 44, 5.25, 5.25, false, justified, false}},
    {PrintStyle::brand, u"brand", {16, 0, 0, 96, 45, true, center, false}},
    {PrintStyle::title, u"title", {32, 0, 0, 48, 24, true, center, false}},
    {PrintStyle::subtitleOnCover, u"subtitleOnCover", {17, 0, 0, 10, 18, true, center, false}},
    {PrintStyle::draft, u"draft", {11, 0, 0, 48, 32, false, center, false}},
    {PrintStyle::contact, u"contact", {9, 0, 0, 1, 1, false, right, false}},
}};
// Stops the build when the rows do not follow the enum's order.
static_assert(RawValues::isInDeclarationOrder(styleTable));

}

QString printStyleRawValue(PrintStyle style)
{
    return RawValues::rawValue(styleTable, style);
}

std::optional<PrintStyle> printStyleFromRawValue(QStringView rawValue)
{
    return RawValues::fromRawValue(styleTable, rawValue);
}

const PrintLayout& printStyleLayout(PrintStyle style)
{
    return RawValues::entry(styleTable, style).layout;
}

size_t qHash(PrintStyle style, size_t seed) noexcept
{
    return ::qHash(QStringView(RawValues::entry(styleTable, style).rawValue), seed);
}

}
