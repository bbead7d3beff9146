#pragma once

#include <QIcon>

namespace Norvelia {

// The program's icon, drawn from the palette: the character "维" on a rounded accent square, the same
// picture as packaging/norvelia.svg.
QIcon applicationIcon();

}
