#include "Kestrine/ManuscriptExport/PdfFontCache.h"

#include <cmath>

namespace Kestrine {

namespace {

constexpr const char* serifFamily = "Noto Serif CJK SC";
constexpr const char* boldFallbackFamily = "Noto Sans CJK SC";

}

PdfFontCache::PdfFontCache(PangoContext* context)
    : context(context)
{
}

const PangoFontDescription* PdfFontCache::cachedFont(bool bold, double size)
{
    const long key = std::lround(size * 10) * 2 + (bold ? 1 : 0);
    auto found = fonts.find(key);
    if (found == fonts.end())
        found = fonts.emplace(key, makeFont(bold, size)).first;
    return found->second.get();
}

PdfFontCache::Description PdfFontCache::makeFont(bool bold, double size) const
{
    Description description(pango_font_description_new());
    pango_font_description_set_family(description.get(), serifFamily);
    pango_font_description_set_size(description.get(), int(std::lround(size * PANGO_SCALE)));
    if (!bold)
        return description;

    pango_font_description_set_weight(description.get(), PANGO_WEIGHT_BOLD);
    // Font matching never fails outright: it hands back the nearest face. A face that is not the bold serif
    // means the bold serif is missing, and the semibold sans reads better than a faked bold.
    bool hasBoldSerif = false;
    if (PangoFont* font = pango_context_load_font(context, description.get())) {
        Description matched(pango_font_describe(font));
        const char* family = pango_font_description_get_family(matched.get());
        hasBoldSerif = family && g_ascii_strcasecmp(family, serifFamily) == 0
            && pango_font_description_get_weight(matched.get()) >= PANGO_WEIGHT_SEMIBOLD;
        g_object_unref(font);
    }
    if (!hasBoldSerif) {
        pango_font_description_set_family(description.get(), boldFallbackFamily);
        pango_font_description_set_weight(description.get(), PANGO_WEIGHT_SEMIBOLD);
    }
    return description;
}

}
