#include "Kestrine/ManuscriptExport/ManuscriptPDF.h"

#include "Kestrine/ManuscriptExport/LineJustification.h"
#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"
#include "Kestrine/ManuscriptExport/PdfFontCache.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

// A4 in points; every position below is measured from the bottom-left corner, as on paper.
constexpr double pageWidth = 595.28;
constexpr double pageHeight = 841.89;
constexpr double textLeft = 54;
constexpr double textRight = 541.28;
constexpr double textWidth = textRight - textLeft;
constexpr double textTop = 769.89;
constexpr double textBottom = 72;
constexpr double headerBaseline = 796.89;
constexpr double headerLeft = 91;
constexpr double headerWidth = 413.28;
constexpr double pageNumberLeft = 505.28;
constexpr double pageNumberWidth = 36;
constexpr double headerFontSize = 9;
constexpr double sceneNumberFontSize = 11;

double flushFactor(PrintAlignment alignment)
{
    switch (alignment) {
    case PrintAlignment::center:
        return 0.5;
    case PrintAlignment::right:
        return 1;
    case PrintAlignment::left:
    case PrintAlignment::justified:
        break;
    }
    return 0;
}

// Pango ends a text at its first NUL and would drop the rest of the line, so NUL prints as a replacement mark.
QByteArray pangoText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.contains('\0'))
        utf8.replace(QByteArray(1, '\0'), QByteArray("\xEF\xBF\xBD"));
    return utf8;
}

double points(int pangoUnits)
{
    return double(pangoUnits) / PANGO_SCALE;
}

template <typename Object, void (*release)(Object*)>
struct Releaser {
    void operator()(Object* object) const { release(object); }
};

void unrefObject(void* object)
{
    g_object_unref(object);
}

using SurfaceHandle = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_t, cairo_surface_destroy>>;
using CairoHandle = std::unique_ptr<cairo_t, Releaser<cairo_t, cairo_destroy>>;
using ContextHandle = std::unique_ptr<PangoContext, Releaser<void, unrefObject>>;
using LayoutHandle = std::unique_ptr<PangoLayout, Releaser<void, unrefObject>>;
using AttributesHandle = std::unique_ptr<PangoAttrList, Releaser<PangoAttrList, pango_attr_list_unref>>;

// One line of text placed in a box: the header, a page number, a scene number.
struct BoxedLine {
    LayoutHandle layout;
    double x = 0;
};

double firstLineWidth(PangoLayout* layout)
{
    PangoRectangle logical;
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &logical);
    return points(logical.width);
}

}

struct ManuscriptPDF::Writer {
    explicit Writer(WriteHandler handler);

    void render(const PrintModel& model);
    void beginPage();
    void drawPageHeader();
    void drawParagraph(const PrintParagraph& paragraph);
    void drawLine(PangoLayoutLine* line, double x, double baseline);
    BoxedLine boxedLine(const QString& text, const PangoFontDescription* font, double boxLeft, double boxWidth,
                        PrintAlignment alignment) const;
    void drawBoxedLine(const BoxedLine& boxed, double baseline);
    LayoutHandle newLayout(const QByteArray& text, const PangoFontDescription* font) const;
    void finish();

    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);

    WriteHandler onWrite;
    bool isWriteRefused = false;
    SurfaceHandle surface;
    CairoHandle context;
    ContextHandle pangoContext;
    std::optional<PdfFontCache> fonts;
    int bodyPage = 0;
    std::optional<QString> printedHeader;
    // Laid out once and drawn on every body page.
    std::optional<BoxedLine> headerLine;
    bool isPageOpen = false;
    bool hasInk = false;
    double cursor = 0;
};

ManuscriptPDF::Writer::Writer(WriteHandler handler)
    : onWrite(std::move(handler))
{
    surface.reset(cairo_pdf_surface_create_for_stream(&Writer::write, this, pageWidth, pageHeight));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw ManuscriptExportError(ManuscriptExportError::Case::cannotCreatePDF);
    context.reset(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS)
        throw ManuscriptExportError(ManuscriptExportError::Case::cannotCreatePDF);

    pangoContext.reset(pango_cairo_create_context(context.get()));
    // Cairo's PDF unit is the point: at 72 dpi a font size in points is a size in page units.
    pango_cairo_context_set_resolution(pangoContext.get(), 72);
    pango_context_set_round_glyph_positions(pangoContext.get(), FALSE);
    pango_context_set_language(pangoContext.get(), pango_language_from_string("zh-cn"));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pangoContext.get(), options);
    cairo_font_options_destroy(options);
    fonts.emplace(pangoContext.get());
}

cairo_status_t ManuscriptPDF::Writer::write(void* closure, const unsigned char* data, unsigned int length)
{
    auto* writer = static_cast<Writer*>(closure);
    try {
        if (writer->onWrite(QByteArrayView(data, qsizetype(length))))
            return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        // An exception must not cross Cairo's C frames; the refusal is reported when the document closes.
    }
    writer->isWriteRefused = true;
    return CAIRO_STATUS_WRITE_ERROR;
}

void ManuscriptPDF::Writer::render(const PrintModel& model)
{
    if (!model.cover.isEmpty()) {
        beginPage();
        for (const PrintParagraph& paragraph : model.cover)
            drawParagraph(paragraph);
        if (model.body.isEmpty()) {
            finish();
            return;
        }
    }
    printedHeader = model.header;
    if (!model.header.isEmpty()) {
        headerLine = boxedLine(model.header, fonts->cachedFont(false, headerFontSize), headerLeft, headerWidth,
                               PrintAlignment::center);
    }
    beginPage();
    for (const PrintParagraph& paragraph : model.body)
        drawParagraph(paragraph);
    finish();
}

void ManuscriptPDF::Writer::finish()
{
    cairo_show_page(context.get());
    const cairo_status_t drawingStatus = cairo_status(context.get());
    cairo_surface_finish(surface.get());
    if (drawingStatus != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS
        || isWriteRefused)
        throw ManuscriptExportError(ManuscriptExportError::Case::cannotCreatePDF);
}

void ManuscriptPDF::Writer::beginPage()
{
    if (isPageOpen)
        cairo_show_page(context.get());
    isPageOpen = true;
    hasInk = false;
    cursor = textTop;
    if (printedHeader)
        drawPageHeader();
}

void ManuscriptPDF::Writer::drawPageHeader()
{
    ++bodyPage;
    if (headerLine)
        drawBoxedLine(*headerLine, headerBaseline);
    drawBoxedLine(boxedLine(QString::number(bodyPage), fonts->cachedFont(false, headerFontSize), pageNumberLeft,
                            pageNumberWidth, PrintAlignment::right),
                  headerBaseline);
}

LayoutHandle ManuscriptPDF::Writer::newLayout(const QByteArray& text, const PangoFontDescription* font) const
{
    LayoutHandle layout(pango_layout_new(pangoContext.get()));
    pango_layout_set_font_description(layout.get(), font);
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_text(layout.get(), text.constData(), int(text.size()));
    return layout;
}

BoxedLine ManuscriptPDF::Writer::boxedLine(const QString& text, const PangoFontDescription* font, double boxLeft,
                                           double boxWidth, PrintAlignment alignment) const
{
    const QByteArray utf8 = pangoText(text);
    LayoutHandle layout = newLayout(utf8, font);
    double width = firstLineWidth(layout.get());
    if (width > boxWidth) {
        // Cut before the first character that would overlap the ellipsis and lay out what is left once more:
        // the PDF then holds exactly the characters that are printed.
        static const QByteArray ellipsis = u"…"_s.toUtf8();
        const double room = boxWidth - firstLineWidth(newLayout(ellipsis, font).get());
        int cut = 0;
        int trailing = 0;
        pango_layout_line_x_to_index(pango_layout_get_line_readonly(layout.get(), 0),
                                     int(std::lround(std::max(room, 0.0) * PANGO_SCALE)), &cut, &trailing);
        layout = newLayout(utf8.left(cut) + ellipsis, font);
        width = firstLineWidth(layout.get());
    }
    return BoxedLine{std::move(layout), boxLeft + flushFactor(alignment) * (boxWidth - width)};
}

void ManuscriptPDF::Writer::drawBoxedLine(const BoxedLine& boxed, double baseline)
{
    drawLine(pango_layout_get_line_readonly(boxed.layout.get(), 0), boxed.x, baseline);
}

void ManuscriptPDF::Writer::drawLine(PangoLayoutLine* line, double x, double baseline)
{
    cairo_move_to(context.get(), x, pageHeight - baseline);
    pango_cairo_show_layout_line(context.get(), line);
}

void ManuscriptPDF::Writer::drawParagraph(const PrintParagraph& paragraph)
{
    const PrintLayout& metrics = printStyleLayout(paragraph.style);
    const double width = textWidth - metrics.leftIndent - metrics.rightIndent;

    if (paragraph.startsPage && hasInk)
        beginPage();

    QByteArray text;
    AttributesHandle attributes(pango_attr_list_new());
    for (const ManuscriptRun& run : paragraph.runs) {
        const int start = int(text.size());
        text += pangoText(run.text);
        PangoAttribute* font = pango_attr_font_desc_new(fonts->cachedFont(metrics.bold || run.bold, metrics.fontSize));
        font->start_index = guint(start);
        font->end_index = guint(text.size());
        pango_attr_list_insert(attributes.get(), font);
    }
    // An empty paragraph takes no space, except a scene heading: it keeps its line for its number, which the
    // editor shows beside the empty heading as well.
    if (text.isEmpty() && !paragraph.sceneNumber)
        return;

    if (hasInk) {
        const double need = 1.5 * metrics.fontSize + (metrics.keepWithNext ? 25 : 0);
        if (cursor - metrics.spaceBefore - need < textBottom)
            beginPage();
    }
    // The first paragraph of a body page sits at the top margin; the cover keeps its own spacing.
    if (hasInk || !printedHeader)
        cursor -= metrics.spaceBefore;

    LayoutHandle paragraphLayout = newLayout(text, fonts->cachedFont(metrics.bold, metrics.fontSize));
    pango_layout_set_attributes(paragraphLayout.get(), attributes.get());
    pango_layout_set_width(paragraphLayout.get(), int(std::lround(width * PANGO_SCALE)));
    pango_layout_set_wrap(paragraphLayout.get(), PANGO_WRAP_WORD_CHAR);

    const bool isJustified = metrics.alignment == PrintAlignment::justified;
    const double flush = flushFactor(metrics.alignment);
    bool isFirstLine = true;
    for (GSList* lines = pango_layout_get_lines(paragraphLayout.get()); lines; lines = lines->next) {
        auto* line = static_cast<PangoLayoutLine*>(lines->data);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const double ascent = points(-logical.y);
        const double descent = points(logical.height + logical.y);
        const double naturalWidth = points(logical.width);
        if (isJustified && lines->next && naturalWidth > 0.8 * width) {
            const int extraWidth = int(std::lround(width * PANGO_SCALE)) - logical.width;
            LineJustification::justify(line, pango_layout_get_text(paragraphLayout.get()), extraWidth);
        }

        const double advance = std::max(1.45 * metrics.fontSize, std::ceil(ascent + descent) + 2);
        if (hasInk && cursor - advance < textBottom)
            beginPage();

        const double baseline = cursor - ascent;
        drawLine(line, textLeft + metrics.leftIndent + flush * (width - naturalWidth), baseline);
        if (isFirstLine && paragraph.sceneNumber) {
            const QString number = QString::asprintf("%02d", *paragraph.sceneNumber);
            const PangoFontDescription* numberFont = fonts->cachedFont(true, sceneNumberFontSize);
            drawBoxedLine(boxedLine(number, numberFont, textLeft, metrics.leftIndent - 3, PrintAlignment::left),
                          baseline);
            const double rightBox = metrics.rightIndent - 3;
            drawBoxedLine(boxedLine(number, numberFont, textRight - rightBox, rightBox, PrintAlignment::right),
                          baseline);
        }
        cursor -= advance;
        hasInk = true;
        isFirstLine = false;
    }
    cursor -= metrics.spaceAfter;
}

ManuscriptPDF::ManuscriptPDF(WriteHandler onWrite)
    : writer(std::make_unique<Writer>(std::move(onWrite)))
{
}

ManuscriptPDF::~ManuscriptPDF() = default;

void ManuscriptPDF::render(const PrintModel& model)
{
    writer->render(model);
}

}
