#pragma once

#include "Norvelia/App/MenuCommand.h"

namespace Norvelia {

// The menus of every editor window, in order, with each item's title, shortcuts in the Linux form (Ctrl
// stands for the command key) and command. Items that mean nothing on Linux (hiding the program, browsing
// versions) are left out; a menu without items is not shown.
QList<MenuDefinition> applicationMenus();

}
