#include "Kestrine/ManuscriptExport/ManuscriptPDF.h"

#include "Kestrine/ManuscriptExport/LineJustification.h"
#include "Kestrine/ManuscriptExport/ManuscriptExportError.h"
#include "Kestrine/ManuscriptExport/PdfFontCache.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <deque>
#include <optional>
#include <vector>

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

// One line of a paragraph as it is drawn: its left end on the page, its ascent and the height it takes.
struct LaidOutLine {
    PangoLayoutLine* line = nullptr;
    double x = 0;
    double ascent = 0;
    double advance = 0;
};

// A paragraph broken into lines for its style's width. An empty paragraph has no lines and takes no space.
struct LaidOutParagraph {
    const PrintParagraph* paragraph = nullptr;
    const PrintLayout* metrics = nullptr;
    LayoutHandle layout;
    std::vector<LaidOutLine> lines;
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
    LaidOutParagraph layOut(const PrintParagraph& paragraph);
    const LaidOutParagraph& laidOut(qsizetype index);
    qsizetype lastOfGroup(qsizetype start);
    double bottomOfGroup(qsizetype start, qsizetype last, double top, bool hasSpaceBefore);
    void drawParagraphs(const QList<PrintParagraph>& paragraphs);
    void drawParagraph(const LaidOutParagraph& paragraph);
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
    // The paragraphs being drawn; those from `aheadStart` on are laid out ahead as far as a group reaches.
    const QList<PrintParagraph>* source = nullptr;
    std::deque<LaidOutParagraph> ahead;
    qsizetype aheadStart = 0;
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
        drawParagraphs(model.cover);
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
    drawParagraphs(model.body);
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

LaidOutParagraph ManuscriptPDF::Writer::layOut(const PrintParagraph& paragraph)
{
    LaidOutParagraph laidOut{&paragraph, &printStyleLayout(paragraph.style), nullptr, {}};
    const PrintLayout& metrics = *laidOut.metrics;
    const double width = textWidth - metrics.leftIndent - metrics.rightIndent;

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
        return laidOut;

    laidOut.layout = newLayout(text, fonts->cachedFont(metrics.bold, metrics.fontSize));
    PangoLayout* layout = laidOut.layout.get();
    pango_layout_set_attributes(layout, attributes.get());
    pango_layout_set_width(layout, int(std::lround(width * PANGO_SCALE)));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    const bool isJustified = metrics.alignment == PrintAlignment::justified;
    const double flush = flushFactor(metrics.alignment);
    for (GSList* lines = pango_layout_get_lines(layout); lines; lines = lines->next) {
        auto* line = static_cast<PangoLayoutLine*>(lines->data);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        const double ascent = points(-logical.y);
        const double descent = points(logical.height + logical.y);
        const double naturalWidth = points(logical.width);
        if (isJustified && lines->next && naturalWidth > 0.8 * width) {
            const int extraWidth = int(std::lround(width * PANGO_SCALE)) - logical.width;
            LineJustification::justify(line, pango_layout_get_text(layout), extraWidth);
        }
        laidOut.lines.push_back(LaidOutLine{line, textLeft + metrics.leftIndent + flush * (width - naturalWidth),
                                            ascent,
                                            std::max(1.45 * metrics.fontSize, std::ceil(ascent + descent) + 2)});
    }
    return laidOut;
}

const LaidOutParagraph& ManuscriptPDF::Writer::laidOut(qsizetype index)
{
    while (aheadStart + qsizetype(ahead.size()) <= index)
        ahead.push_back(layOut((*source)[aheadStart + qsizetype(ahead.size())]));
    return ahead[size_t(index - aheadStart)];
}

qsizetype ManuscriptPDF::Writer::lastOfGroup(qsizetype start)
{
    qsizetype last = start;
    while (laidOut(last).metrics->keepWithNext) {
        // Empty paragraphs print nothing, so a cue keeps with the line that follows them.
        qsizetype next = last + 1;
        while (next < source->size() && laidOut(next).lines.empty() && !(*source)[next].startsPage)
            ++next;
        if (next == source->size() || (*source)[next].startsPage)
            break;
        last = next;
    }
    return last;
}

double ManuscriptPDF::Writer::bottomOfGroup(qsizetype start, qsizetype last, double top, bool hasSpaceBefore)
{
    // The same steps as drawing takes, so a group measured to fit is never broken by its own lines.
    double bottom = top;
    for (qsizetype index = start; index <= last; ++index) {
        const LaidOutParagraph& paragraph = laidOut(index);
        if (paragraph.lines.empty())
            continue;
        if (index > start || hasSpaceBefore)
            bottom -= paragraph.metrics->spaceBefore;
        // Of the paragraph the group is kept with, only its first line must come along.
        const size_t lineCount = paragraph.metrics->keepWithNext ? paragraph.lines.size() : 1;
        for (size_t line = 0; line < lineCount; ++line)
            bottom -= paragraph.lines[line].advance;
        if (index < last)
            bottom -= paragraph.metrics->spaceAfter;
    }
    return bottom;
}

void ManuscriptPDF::Writer::drawParagraphs(const QList<PrintParagraph>& paragraphs)
{
    source = &paragraphs;
    ahead.clear();
    aheadStart = 0;
    qsizetype groupLast = -1;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const LaidOutParagraph& paragraph = laidOut(index);
        if (paragraph.paragraph->startsPage && hasInk)
            beginPage();
        if (!paragraph.lines.empty()) {
            // A paragraph that keeps with the next one opens a group that moves to the next page whole when
            // it does not fit; a group taller than a page is printed as it comes.
            if (index > groupLast) {
                groupLast = lastOfGroup(index);
                if (hasInk && bottomOfGroup(index, groupLast, cursor, true) < textBottom
                    && bottomOfGroup(index, groupLast, textTop, !printedHeader) >= textBottom)
                    beginPage();
            }
            drawParagraph(paragraph);
        }
        ahead.pop_front();
        ++aheadStart;
    }
    source = nullptr;
}

void ManuscriptPDF::Writer::drawParagraph(const LaidOutParagraph& paragraph)
{
    const PrintLayout& metrics = *paragraph.metrics;
    // The first paragraph of a body page sits at the top margin; the cover keeps its own spacing.
    if (hasInk || !printedHeader)
        cursor -= metrics.spaceBefore;

    bool isFirstLine = true;
    for (const LaidOutLine& line : paragraph.lines) {
        if (hasInk && cursor - line.advance < textBottom)
            beginPage();

        const double baseline = cursor - line.ascent;
        drawLine(line.line, line.x, baseline);
        if (isFirstLine && paragraph.paragraph->sceneNumber) {
            const QString number = QString::asprintf("%02d", *paragraph.paragraph->sceneNumber);
            const PangoFontDescription* numberFont = fonts->cachedFont(true, sceneNumberFontSize);
            drawBoxedLine(boxedLine(number, numberFont, textLeft, metrics.leftIndent - 3, PrintAlignment::left),
                          baseline);
            const double rightBox = metrics.rightIndent - 3;
            drawBoxedLine(boxedLine(number, numberFont, textRight - rightBox, rightBox, PrintAlignment::right),
                          baseline);
        }
        cursor -= line.advance;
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
