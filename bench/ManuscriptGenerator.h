#pragma once

#include <QString>

// A deterministic, realistic manuscript of a season of a series: a front-matter block, episodes, scene
// headings, character cues, dialogue, parentheticals, action with "@" mentions and bold, notes and
// transitions, all in Chinese. Grows until its UTF-8 size reaches `targetBytes`.
namespace ManuscriptGenerator {

QString generate(qsizetype targetBytes, const QString& newline);
// The manuscript of `targetBytes` with "\n" line breaks, generated once per size and kept for the run.
const QString& cached(qsizetype targetBytes);

}
