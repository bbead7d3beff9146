#pragma once

#include <QKeySequence>
#include <QString>

namespace Norvelia {

// A shortcut as the program shows it to the author, in the Linux form: "Ctrl+R", "Ctrl+Shift+Z", "Alt+1".
// Every menu, card and footer that names a shortcut takes its text from here.
QString shortcutText(const QKeySequence& keys);

}
