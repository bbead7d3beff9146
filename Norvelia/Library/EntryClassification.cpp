/*
 * Sorts one item into file, directory or skipped, from its name, kind and device first and the
 * probe's facts last. classifyEntry reads the status record and passes it to classifyStatus, which
 * reduces it to a kind and a same-device flag for classifyKind, where the decision is made. A
 * caller that already holds a status or a kind enters further down this chain and saves a system
 * call.
 */
#include "Norvelia/Library/EntryClassification.h"

#include "Norvelia/Library/LibraryPaths.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

bool isManuscriptName(QStringView name)
{
    // The last dot decides: "a.md.txt" gives "txt", while "notes." gives an empty extension that
    // matches none of the three.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = name.sliced(dot + 1);
    return extension.compare("md"_L1, Qt::CaseInsensitive) == 0
        || extension.compare("markdown"_L1, Qt::CaseInsensitive) == 0
        || extension.compare("txt"_L1, Qt::CaseInsensitive) == 0;
}

EntryClassification classifyKind(
    ItemKind kind, bool isOnRootDevice, QStringView name, const QString& path, const FileResourceProbe& probe)
{
    if (!isOnRootDevice || name.startsWith(u'.'))
        return EntryClassification::skipped;
    EntryClassification classification = EntryClassification::skipped;
    if (kind == ItemKind::directory)
        classification = EntryClassification::directory;
    else if (kind == ItemKind::regularFile && isManuscriptName(name))
        classification = EntryClassification::file;
    else
        return EntryClassification::skipped;
    // The probe can throw, so it is asked only about items that passed the tests above; one
    // skipped by name, kind or device never gets this far.
    const FileResourceValues values = probe.itemValues(path);
    if (values.hasHiddenFlag || values.isDataless || values.isPackage || values.isAliasFile || values.isMountTrigger
        || values.isNotDownloaded)
        return EntryClassification::skipped;
    return classification;
}

EntryClassification classifyStatus(const struct stat& status, QStringView name, const QString& path,
    dev_t rootDevice, const FileResourceProbe& probe)
{
    // A symbolic link examined without being followed is neither a directory nor a regular file,
    // so it becomes other and is skipped.
    const ItemKind kind = S_ISDIR(status.st_mode) ? ItemKind::directory
        : S_ISREG(status.st_mode)                 ? ItemKind::regularFile
                                                  : ItemKind::other;
    return classifyKind(kind, status.st_dev == rootDevice, name, path, probe);
}

EntryClassification classifyEntry(const QString& path, dev_t rootDevice, const FileResourceProbe& probe)
{
    const struct stat status = lstatInfo(path);
    return classifyStatus(status, QStringView(path).sliced(path.lastIndexOf(u'/') + 1), path, rootDevice, probe);
}

}
