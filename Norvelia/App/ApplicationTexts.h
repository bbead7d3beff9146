#pragma once

#include "Kestrine/Drafts/DraftRecord.h"
#include "Norvelia/App/ApplicationPrompter.h"

#include <QList>
#include <QString>

#include <optional>

namespace Norvelia {

// The texts of the application's own alerts: the shortcut help, the about box and the recover-draft
// question. Shortcuts appear in their Linux form.
namespace ApplicationTexts {

// The first `count` characters (grapheme clusters) of the text; the whole text when it is shorter.
QString leadingCharacters(const QString& text, int count);

ApplicationAlert keysAlert();
ApplicationAlert aboutAlert();

// No copy to offer: why, with the read-failure note when some copies could not be read.
ApplicationAlert noRecoveryCopiesAlert(const std::optional<QString>& readWarning);
// The copies to choose from, in the order given: each titled with its name and last change, its first
// 120 characters as the tooltip.
RecoveryChoice recoveryChoice(const QList<Kestrine::DraftRecord>& copies, const std::optional<QString>& readWarning);

}

}
