#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Kestrine {

// The print style of one exported paragraph. The raw value of a style is its case name; the order of the
// cases is also the order of the styles in a Word document. Every metric of a style comes from its
// layout, so the PDF and the Word export print the same page design.
enum class PrintStyle {
    episode,
    scene,
    action,
    character,
    dialogue,
    paren,
    transition,
    subtitle,
    brand,
    title,
    subtitleOnCover,
    draft,
    contact,
};

inline constexpr std::array<PrintStyle, 13> allPrintStyles = {
    PrintStyle::episode,    PrintStyle::scene,    PrintStyle::action, PrintStyle::character,
    PrintStyle::dialogue,   PrintStyle::paren,    PrintStyle::transition, PrintStyle::subtitle,
    PrintStyle::brand,      PrintStyle::title,    PrintStyle::subtitleOnCover, PrintStyle::draft,
    PrintStyle::contact,
};

enum class PrintAlignment { left, right, center, justified };

// The fixed metrics of a style, in points. The indents are measured inward from the left and right edges
// of the text area; `keepWithNext` keeps the paragraph from being left alone at the foot of a page.
struct PrintLayout {
    double fontSize = 12;
    double leftIndent = 0;
    double rightIndent = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    bool bold = false;
    PrintAlignment alignment = PrintAlignment::left;
    bool keepWithNext = false;

    friend bool operator==(const PrintLayout&, const PrintLayout&) = default;
};

QString printStyleRawValue(PrintStyle style);

// The style whose raw value is exactly `rawValue` (case-sensitive), or none.
std::optional<PrintStyle> printStyleFromRawValue(QStringView rawValue);

const PrintLayout& printStyleLayout(PrintStyle style);

// Styles hash by their raw value.
size_t qHash(PrintStyle style, size_t seed = 0) noexcept;

}
