#pragma once

#include "Kestrine/ManuscriptExport/PrintStyle.h"

#include <QList>
#include <QString>

#include <optional>

namespace Kestrine {

// One run of text inside a printed paragraph, set in bold or in the paragraph's own weight.
struct ManuscriptRun {
    QString text;
    bool bold = false;

    friend bool operator==(const ManuscriptRun&, const ManuscriptRun&) = default;
};

// One printed paragraph of an export: its style, its runs in reading order, the scene number of a body
// scene heading and whether it opens a new page.
struct PrintParagraph {
    PrintStyle style = PrintStyle::action;
    QList<ManuscriptRun> runs;
    std::optional<int> sceneNumber;
    bool startsPage = false;

    friend bool operator==(const PrintParagraph&, const PrintParagraph&) = default;
};

}
