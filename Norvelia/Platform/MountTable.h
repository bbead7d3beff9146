#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

#include <optional>

namespace Norvelia {

// The mount points of this process, read from /proc/self/mountinfo, so a watcher can tell when a volume
// came or went at or above a root, or inside one. The kernel marks the open file with POLLPRI whenever the
// table changes; every read starts again from the beginning.
namespace MountTable {

// The mount points in the table text, "\040"-style escapes undone, as encoded paths.
QSet<QByteArray> mountPointsInTable(QByteArrayView table);

// The mount points read from the open mountinfo file; none when it cannot be read.
std::optional<QSet<QByteArray>> readMountPoints(int mountInfo);

// Whether a volume mounted or unmounted at `mountPoint` concerns the folder at `root`: the mount point is
// the root, lies above it or inside it.
bool concernsFolder(QByteArrayView mountPoint, QByteArrayView root);

}

}
