#include "Norvelia/Kit/ShortcutText.h"

namespace Norvelia {

QString shortcutText(const QKeySequence& keys)
{
    // The portable form is the same on every desktop and locale: "Ctrl+Shift+Z", never "⇧⌘Z".
    return keys.toString(QKeySequence::PortableText);
}

}
