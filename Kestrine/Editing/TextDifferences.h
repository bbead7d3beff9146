#pragma once

#include "Kestrine/Editing/TextReplacements.h"

#include <QStringView>

namespace Kestrine {

// The replacements that turn `before` into `after`: the lines that differ, found by comparing the texts line
// by line (Myers' difference), each narrowed to the characters that differ, never between the halves of a
// surrogate pair. Work is bounded in proportion to the texts' length: texts that differ in more places than
// that allows come back as one replacement, from the first difference to the last. None for equal texts.
TextReplacements textDifferences(QStringView before, QStringView after);

// The range of `before` that differs from `after` once their common start and end are left out.
TextRange differingRange(QStringView before, QStringView after);

}
