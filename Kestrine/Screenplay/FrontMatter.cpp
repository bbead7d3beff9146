#include "Screenplay/FrontMatter.h"

#include "Screenplay/ScriptText.h"

namespace Screenplay {

std::optional<TextRange> frontMatterRange(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;

    std::optional<qsizetype> blockStart;
    std::optional<TextRange> range;
    forEachLine(text, [&](const LineBounds& bounds) {
        const QStringView line = trimmed(text.sliced(bounds.body.location, bounds.body.length));
        if (!blockStart) {
            if (line.isEmpty())
                return true;
            if (line != u"---")
                return false;
            blockStart = bounds.full.location;
            return true;
        }
        if (line != u"---")
            return true;
        range = TextRange{*blockStart, bounds.full.end() - *blockStart};
        return false;
    });
    return range;
}

std::optional<std::pair<QString, QString>> frontMatterEntry(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView key = trimmed(line.first(colon));
    if (key.isEmpty())
        return std::nullopt;
    return std::pair{key.toString(), trimmed(line.sliced(colon + 1)).toString()};
}

}
