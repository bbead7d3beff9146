#pragma once

#include <pango/pango.h>

#include <memory>
#include <unordered_map>

namespace Kestrine {

// The fonts of one PDF export, made once per size and weight and then reused: the serif CJK face at the
// requested size, its bold face for bold text, or the sans CJK semibold face where no bold serif exists.
class PdfFontCache {
public:
    explicit PdfFontCache(PangoContext* context);

    const PangoFontDescription* cachedFont(bool bold, double size);

private:
    struct DescriptionDeleter {
        void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
    };
    using Description = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

    Description makeFont(bool bold, double size) const;

    PangoContext* context;
    std::unordered_map<long, Description> fonts;
};

}
