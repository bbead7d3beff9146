#pragma once

#include <QString>

// A deterministic manuscript of a long-running series as authors write one, in Chinese: a front-matter
// block, then episodes of some thirty scenes. Scene headings of many places and times, written with and
// without their marker; a cast that grows by guests every episode, so that the names run into the
// hundreds; cues with and without extensions; dialogue from a word to a monologue, mostly unmarked;
// parentheticals on lines of their own and as markers; long action paragraphs with "@" mentions (some run
// on into the words after them, as hurried authors write them) and bold; notes, subtitles, transitions and
// the odd page break. Grows until its UTF-8 size reaches `targetBytes`.
namespace ManuscriptGenerator {

QString generate(qsizetype targetBytes, const QString& newline);
// The manuscript of `targetBytes` with "\n" line breaks, generated once per size and kept for the run.
const QString& cached(qsizetype targetBytes);

}
