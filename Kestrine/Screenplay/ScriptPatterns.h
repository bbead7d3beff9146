#pragma once

#include <QRegularExpression>

namespace Kestrine {

// The fixed regular expressions of the markup, each compiled once on first use and then shared by every
// thread (the index is built on a background thread while the main thread edits). They are written for
// ICU's semantics; PatternMatching runs them so, also on text that holds a lone surrogate.
namespace Screenplay::Patterns {

// "EP" + number + optional separator + title (case-insensitive). Groups: 1 the code, 2 the title.
const QRegularExpression& episodeHeading();
// A role keyword after "@". Groups: 1 the word, 2 what follows it.
const QRegularExpression& roleKeyword();
// One parenthetical group, full-width or ASCII parentheses (mixed kinds allowed).
const QRegularExpression& parentheticalGroup();
// "@" + name inside an action line, not inside an e-mail address. Group 1: the name.
const QRegularExpression& mention();
// "**bold**" on one line, for the clean Markdown text. Group 1: the text between the markers.
const QRegularExpression& boldSpan();
// "**" + one or more characters other than "*" + "**", for the bold runs of printed paragraphs (which are
// one line each). Unlike boldSpan it never takes a "*" inside the pair and may start inside a longer run
// of asterisks. Group 1: the bold text.
const QRegularExpression& boldRun();

}

}
