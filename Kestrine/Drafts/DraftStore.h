#pragma once

#include "Kestrine/Drafts/DraftCatalog.h"
#include "Kestrine/Drafts/DraftRecord.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Kestrine {

// The folder of recovery drafts: one JSON file per draft, named by the record's id as an upper-case UUID
// with ".json". A copy is written to a private temporary file, synchronised and renamed into place, so a
// reader sees either the previous or the new whole copy, and the folder is synchronised afterwards so a copy
// survives a power cut once save returns. The folder is owner-only (0700) and so are its files (0600): a
// save tightens a looser folder and refuses one that is a symbolic link or another user's.
//
// A copy cut short (the process killed or crashed while writing it) leaves its temporary file behind:
// removeLeftoverTemporaries removes those whose writer is gone, which it tells by the flock that each save
// holds on its temporary file while it exists.
//
// The store keeps no state: any thread may call it. Every change to the draft files (a save's comparison and
// rename, a removal, the compare-and-remove) happens under an exclusive flock on the folder's ".access.lock",
// which serialises the documents' writers within this process and other processes alike; listing doesn't lock.
// Every failure is thrown: Error::posix carrying errno for the file calls, DraftDecodingError for a stored
// copy that cannot be decoded.
class DraftStore {
public:
    explicit DraftStore(QString directory);

    // The store of the application, in the user's data folder under "Norvelia/Recovery". Computed on every
    // call; creates nothing.
    static DraftStore local();

    const QString& directory() const { return folder; }

    // The file that holds the draft of an id.
    QString draftPath(const QUuid& id) const;

    // Writes the record as the file of its id, replacing the previous copy of that id in one step, unless
    // that copy holds a newer text revision: then it stays, the record is dropped, and that is no failure.
    // Answers the text revision of the copy that the file holds afterwards. After a failure no temporary
    // file is left and the previous copy is untouched (unless only the final folder synchronisation failed,
    // after the new copy had already replaced it).
    quint64 save(const DraftRecord& record) const;

    // Every readable draft, newest first (equal times keep the folder's listing order), and the count of
    // draft files that could not be read or decoded or carry another id. A folder that does not exist gives
    // an empty catalog; throws only when the folder exists and cannot be listed.
    DraftCatalog catalog() const;
    QList<DraftRecord> records() const;

    // Deletes the draft of the id; a missing file or folder is no error.
    void remove(const QUuid& id) const;

    // Deletes the draft of the record's id only while the stored copy still carries the record's revision,
    // so a newer copy saved since stays. A missing file or folder is no error; a stored copy that cannot be
    // decoded is thrown and stays.
    void removeIfUnchanged(const DraftRecord& record) const;

    // Deletes the temporary files that no save is writing, in this process or any other. A missing folder is
    // no error; a temporary file that cannot be deleted is thrown, and the rest stay for another time.
    void removeLeftoverTemporaries() const;

private:
    QString lockPath() const;
    // The text revision of the copy stored under the record's id; none when there is none that could stand
    // against the record. Called under the folder's lock.
    std::optional<quint64> storedTextRevision(const DraftRecord& record) const;

    QString folder;
};

}
