/*
 * Checks the pure functions behind folder watching with tables of values, so no real events or
 * mounts are needed. One function turns an inotify mask and the role of the watched folder into
 * flags, and another turns the gathered flags of a batch into a report or none. The mount table
 * functions read mount points from text and decide whether one concerns a folder.
 */
#include "Norvelia/Platform/FolderEventFlags.h"
#include "Norvelia/Platform/MountTable.h"

#include <gmock/gmock.h>

#include <sys/inotify.h>

using namespace Norvelia;
using namespace Norvelia::FolderEventFlags;

namespace {

TEST(FolderEventFlags, InotifyEventsMapByTheRoleOfTheFolder)
{
    // A root is part of the tree as well, so it sets the first two members; a folder above sets
    // the third alone.
    const WatchRole tree {true, false, false};
    const WatchRole root {true, true, false};
    const WatchRole above {false, false, true};
    const struct {
        const char* name;
        std::uint32_t mask;
        WatchRole role;
        quint32 flags;
    } cases[] = {
        {"created", IN_CREATE, tree, itemCreated},
        {"deleted", IN_DELETE | IN_ISDIR, tree, itemRemoved},
        {"moved away", IN_MOVED_FROM, tree, itemRenamed},
        {"moved in", IN_MOVED_TO, tree, itemRenamed},
        {"written", IN_MODIFY, tree, itemModified},
        {"a subfolder deleted itself", IN_DELETE_SELF, tree, 0},
        {"the root deleted", IN_DELETE_SELF, root, rootChanged},
        {"the root moved", IN_MOVE_SELF, root, rootChanged},
        {"a folder above moved", IN_MOVE_SELF, above, rootChanged},
        {"a folder above gained an entry", IN_CREATE, above, 0},
        {"unmounted", IN_UNMOUNT, tree, unmount},
        {"events lost", IN_Q_OVERFLOW, {}, mustScanSubDirs | kernelDropped},
    };
    // The whole value is compared, so an extra flag fails as well. A subfolder's own deletion
    // gives 0 because the watch on its parent gets IN_DELETE for it. An overflow belongs to no
    // watch, hence the empty role.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(inotifyEventFlags(row.mask, row.role), row.flags);
    }
}

// The report has three states: no value means stay silent, false means something changed inside,
// true means a root may have moved. True wins when a batch holds both kinds.
TEST(FolderEventFlags, BatchReportsOnceWhetherARootMayHaveMoved)
{
    const struct {
        const char* name;
        quint32 flags;
        std::optional<bool> report;
    } cases[] = {
        {"nothing", 0, std::nullopt},
        {"content written only", itemModified, std::nullopt},
        {"events lost only", kernelDropped, std::nullopt},
        {"one creation among writes", itemModified | itemCreated, false},
        {"removed", itemRemoved, false},
        {"renamed", itemRenamed, false},
        {"rescan", mustScanSubDirs | kernelDropped, false},
        {"root changed among others", rootChanged | itemCreated | itemModified, true},
        {"mounted", mount, true},
        {"unmounted", unmount, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(folderChangeReport(row.flags), row.report);
    }
}

TEST(MountTable, ReadsMountPointsWithEscapes)
{
    // The fifth field is the mount point. The doubled backslash puts a literal \040 in the text,
    // octal for 32, a space; \134 is 92, a backslash.
    const QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "40 22 0:35 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n"
                             "41 22 0:36 / /home/a\\134b rw - tmpfs tmpfs rw\n";
    EXPECT_EQ(MountTable::mountPointsInTable(table),
        (QSet<QByteArray> {QByteArray("/"), QByteArray("/media/my disk"), QByteArray("/home/a\\b")}));
}

TEST(MountTable, MountConcernsTheFolderAtAboveOrInsideIt)
{
    // The folder "scripts2" begins with the same characters but is a sibling, so the comparison
    // has to stop at a path separator.
    const struct {
        const char* mountPoint;
        bool concerns;
    } cases[] = {
        {"/home/author/scripts", true},
        {"/home", true},
        {"/home/author/scripts/usb", true},
        {"/home/author/scripts2", false},
        {"/media/usb", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.mountPoint);
        EXPECT_EQ(MountTable::concernsFolder(row.mountPoint, "/home/author/scripts"), row.concerns);
    }
}

}
