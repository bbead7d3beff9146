#pragma once

#include "Kestrine/Drafts/DraftRecord.h"

#include <QList>

namespace Kestrine {

// What the draft folder holds, as the recover command shows it: the readable drafts, newest first, and the
// number of draft files that exist but could not be read, decoded, or did not carry the id of their name.
// Those files stay in the folder untouched, so the author can be told about them.
struct DraftCatalog {
    QList<DraftRecord> records;
    qsizetype unreadableCount = 0;
};

}
