#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace Norvelia {

// The kinds of change a folder watcher sees, as bits of one word, and how a coalesced batch of them becomes
// the watcher's one report: the inotify events of a read are turned into these bits, the bits of a batch
// are joined, and the two masks below decide.
namespace FolderEventFlags {

constexpr quint32 mustScanSubDirs = 0x1;
constexpr quint32 kernelDropped = 0x4;
constexpr quint32 rootChanged = 0x20;
constexpr quint32 mount = 0x40;
constexpr quint32 unmount = 0x80;
constexpr quint32 itemCreated = 0x100;
constexpr quint32 itemRemoved = 0x200;
constexpr quint32 itemRenamed = 0x800;
constexpr quint32 itemModified = 0x1000;

// The changes that are reported at all: a rescan, a root or volume change, an item created, removed or
// renamed (0x2000 is a kind that inotify never gives). Content and metadata changes of existing files
// are not.
constexpr quint32 counted = 0x2BE1;
// The changes after which a root may have moved, vanished or changed its volume.
constexpr quint32 rootLevel = 0xE0;

// What a watched folder is to the watcher: one of the watched trees (perhaps the root of one), or only a
// folder above a root, watched for its own move or removal.
struct WatchRole {
    bool isTree = false;
    bool isRoot = false;
    bool isAbove = false;
};

// The flags of one inotify event with the mask `mask` on a folder of that role. The events of the folder
// itself count only for a root and the folders above it; inside a tree, its parent reports them.
quint32 inotifyEventFlags(std::uint32_t mask, WatchRole role);

// The report of a batch: none when it holds no counted change, else whether a root may have moved.
std::optional<bool> folderChangeReport(quint32 flags);

}

}
