// Recovery files that copies of the tool left behind when they ended without saving (a crash, a
// kill, a power cut): those in the state folder whose lock no running copy holds. Each lock is
// looked at one at a time and let go again, so a folder of thousands of left-over files costs no
// more descriptors than one; only the few files offered keep their lock while the user decides,
// so that a third copy starting meanwhile does not offer them too.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "recovery_format.h"

namespace qmx {

class LockFile;

struct LeftRecovery {
    QString file;
    QDateTime written;
    int chipType = 0;
    int changedFrames = -1;           // -1: the file does not say
    QString documentFile;             // the pattern file of the first table; empty: untitled
    std::vector<RecoveryTable> more;  // the tables after the first (their files not read here)
    // Held while this object lives; null where no lock could be taken (a read-only folder).
    std::unique_ptr<LockFile> lock;

    LeftRecovery();
    ~LeftRecovery();
    LeftRecovery(LeftRecovery&&) noexcept;
    LeftRecovery& operator=(LeftRecovery&&) noexcept;

    // Removes the file and its lock; false with why when the file could not be removed.
    bool Remove(std::string& error);
};

struct LeftOverScan {
    // Newest first, at most the limit asked for, each with its lock taken where it could be.
    std::vector<LeftRecovery> offered;
    // The other left-over files (names in the folder), newest first: not offered, not touched.
    QStringList rest;
    // What the scan did on its own, for the log (stray files of killed writes).
    QStringList notes;
};

// Looks through folder. ownFile (a full path) is never among the results. A stray temporary file
// of a write that was killed is completed into its recovery file when it holds the whole file
// (offered then like any other) and removed when it does not; one whose copy still runs is a
// write under way and left alone.
LeftOverScan FindLeftOverRecovery(const QString& folder, const QString& ownFile, int limit);

}  // namespace qmx
