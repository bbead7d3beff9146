#include "Kestrine/ManuscriptExport/LineJustification.h"

#include <cstdint>
#include <vector>

namespace Kestrine::LineJustification {

namespace {

// The place after one cluster of the line, in visual order: the last glyph of the cluster takes the width.
struct Gap {
    PangoGlyphString* glyphs;
    int glyph;
    bool isSpace;
};

bool isExpandableSpace(const char* cluster)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(cluster);
    return bytes[0] == 0x20 || (bytes[0] == 0xC2 && bytes[1] == 0xA0);
}

std::vector<Gap> gapsOf(PangoLayoutLine* line, const char* text)
{
    std::vector<Gap> gaps;
    for (GSList* runs = line->runs; runs; runs = runs->next) {
        auto* run = static_cast<PangoGlyphItem*>(runs->data);
        PangoGlyphString* glyphs = run->glyphs;
        const char* itemText = text + run->item->offset;
        for (int index = 0; index < glyphs->num_glyphs; ++index) {
            const bool isClusterEnd = index + 1 == glyphs->num_glyphs || glyphs->glyphs[index + 1].attr.is_cluster_start;
            if (isClusterEnd)
                gaps.push_back(Gap{glyphs, index, isExpandableSpace(itemText + glyphs->log_clusters[index])});
        }
    }
    // Trailing spaces and the last character end the line: nothing is added after them.
    while (!gaps.empty() && gaps.back().isSpace)
        gaps.pop_back();
    if (!gaps.empty())
        gaps.pop_back();
    return gaps;
}

}

bool justify(PangoLayoutLine* line, const char* text, int extraWidth)
{
    std::vector<Gap> gaps = gapsOf(line, text);
    bool hasSpace = false;
    for (const Gap& gap : gaps)
        hasSpace = hasSpace || gap.isSpace;
    if (hasSpace)
        std::erase_if(gaps, [](const Gap& gap) { return !gap.isSpace; });
    if (gaps.empty())
        return false;

    const std::int64_t count = std::int64_t(gaps.size());
    for (std::int64_t position = 0; position < count; ++position) {
        const Gap& gap = gaps[size_t(position)];
        // Each gap gets its share of the whole, so the rounding never adds up to more or less than the extra.
        const std::int64_t share = extraWidth * (position + 1) / count - extraWidth * position / count;
        gap.glyphs->glyphs[gap.glyph].geometry.width += int(share);
    }
    return true;
}

}
