/*
 * Finds the front matter and the first text after it by reading lines straight from the view, with
 * no line index. bodyAfterFrontMatter starts where the range from frontMatterRange ends;
 * frontMatterEntry works on one line by itself.
 */
#include "Kestrine/Screenplay/FrontMatter.h"

#include "Kestrine/Screenplay/ScriptText.h"

namespace Kestrine::Screenplay {

std::optional<TextRange> frontMatterRange(QStringView text)
{
    const auto trimmedBody = [text](const LineBounds& line) {
        return trimmed(text.sliced(line.body.location, line.body.length));
    };
    // Both ranges end together only when the line has no terminator, so no line follows. The loops
    // below rely on this to stop.
    const auto isLastLine = [](const LineBounds& line) { return line.full.end() == line.body.end(); };

    LineBounds opening;
    for (qsizetype start = 0;; start = opening.full.end()) {
        opening = lineBounds(text, start);
        const QStringView line = trimmedBody(opening);
        if (line == u"---")
            break;
        if (!line.isEmpty() || isLastLine(opening))
            return std::nullopt;
    }
    // The closing line is found by searching for "---" rather than walking every line of the block, so
    // an unclosed block costs one search over the text.
    for (qsizetype from = opening.full.end();;) {
        const qsizetype found = text.indexOf(u"---", from);
        if (found < 0)
            return std::nullopt;
        // The match may sit inside a longer line, such as "a --- b", so the whole line is checked.
        // If it fails, the search resumes after that line.
        const LineBounds candidate = lineBounds(text, found);
        if (trimmedBody(candidate) == u"---")
            return TextRange{opening.full.location, candidate.full.end() - opening.full.location};
        if (isLastLine(candidate))
            return std::nullopt;
        from = candidate.full.end();
    }
}

std::optional<TextRange> bodyAfterFrontMatter(QStringView text)
{
    const std::optional<TextRange> frontMatter = frontMatterRange(text);
    if (!frontMatter)
        return std::nullopt;
    // Text that ends with the closing line never enters the loop.
    for (qsizetype start = frontMatter->end(); start < text.size();) {
        const LineBounds line = lineBounds(text, start);
        if (!trimmed(text.sliced(line.body.location, line.body.length)).isEmpty())
            return line.body;
        start = line.full.end();
    }
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> frontMatterEntry(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView key = trimmed(line.first(colon));
    if (key.isEmpty())
        return std::nullopt;
    // Later colons stay in the value: "time: 10:30" gives "time" and "10:30". The value may be
    // empty.
    return std::pair{key.toString(), trimmed(line.sliced(colon + 1)).toString()};
}

}
