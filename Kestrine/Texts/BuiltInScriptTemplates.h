#pragma once

#include <QString>

namespace Kestrine {

// The two manuscripts built into the program: the usage guide that teaches the markup by example, and
// the sample excerpt with a full cover block. Both are plain markup joined by "\n" with no final line
// break; shortcuts appear in the form shown on Linux ("Ctrl+R").
namespace BuiltInScriptTemplates {

QString usageGuide();
QString echoExcerpt();

}

}
