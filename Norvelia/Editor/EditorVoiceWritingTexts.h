#pragma once

#include "Norvelia/Kit/HoverHint.h"

#include <QKeySequence>
#include <QString>

namespace Norvelia {

// The shortcut that starts and ends voice writing.
inline const QKeySequence voiceWritingShortcut {Qt::CTRL | Qt::Key_R};

// The footer's voice button: "语音中 · Esc" while the engine listens or is about to, else "Ctrl+R 语音".
QString voiceFooterButtonTitle(bool isDictationShownOn);

// The hover card of the footer's voice button, by what a click would do.
HoverHint::Spec voiceFooterHoverCard(bool isDictationShownOn);

}
