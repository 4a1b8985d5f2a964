#pragma once

// The designer's guard against a second copy: the lock file "run.tmp", held open and locked for
// as long as the program runs and removed when it ends. It is taken in the current folder and in
// the program folder, so that a second designer of the same program folder is refused even when
// it is started from another current folder: it could otherwise take the first one's live working
// folder for a crash's leftover, or delete its companion programs at its end.

#include "untWorkFolder.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace nodiplan {

class TRunLock
{
public:
    TRunLock() = default;
    ~TRunLock();
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    static constexpr const char* FileName = RunLockFileName;

    // Takes the lock file in each folder (a folder named twice, through any spelling, is taken
    // once). False when any of them is held by another running program or cannot be made (a
    // write-protected folder); nothing is then held.
    bool Acquire(const QStringList& folders);
    // Removes the lock files and lets them go.
    void Release();
    bool Held() const { return !m_locks.empty(); }

    // The text shown when the lock cannot be taken.
    static QString RefusedText();

private:
    struct Lock
    {
        int fd = -1;
        QString path;
    };
    std::vector<Lock> m_locks;
};

} // namespace nodiplan
