#pragma once
// The sessions this program has in hand (live, or sent and ended after they were left or taken up), each
// marked by an advisory lock on a file of its own beside its records, so that another program of the same
// user (a second login, a home shared by two machines) leaves a session another one runs alone. The lock dies
// with the process that holds it, however that ends: a killed program's sessions are free for the next start
// to take up.
//
// The locks are fcntl byte-range locks of the open file (F_OFD_SETLK), not flock(): a home may be on NFS, and
// NFS carries fcntl locks to its server (NLM, NFSv4 LOCK) where a program on another machine sharing the home
// meets them, while flock() stays local to one machine on some clients and mounts. Owned by the open file
// rather than the process, such a lock is not dropped when this process closes another descriptor of the
// same file, and two holders in one process meet as two programs do. The server gives up the locks of a
// machine that crashed as its lease runs out (NFSv4) or as the machine starts again (NFSv3). (A mount with
// local locks only cannot tell machines apart: nothing here can.)
//
// A guard that fails stays out of the way: a lock that cannot be taken for another reason than another
// holder (no lock service on the mount, a folder that cannot be written) is logged once, and the caller goes
// on as if there were none: a live session is not stopped, and a killed program's record is not kept from its
// take-up for good.
//
// Every member may be called from any thread.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

class SessionLocks {
public:
    enum class Hold {
        Held, // this program holds it now (taken now, or held already)
        HeldElsewhere, // another program holds it
        Failed, // it could not be taken, nor found held by another (logged): nothing guards it
    };

    static constexpr char kSuffix[] = ".lock";

    // Locks on files "<name>.lock" in the folder, a name for each session (its records' base name).
    explicit SessionLocks(QString folder);
    // Gives every lock back and leaves their files, as the end of the process would.
    ~SessionLocks();
    SessionLocks(const SessionLocks &) = delete;
    SessionLocks &operator=(const SessionLocks &) = delete;

    // A session this program has in hand: locked until release(), making the folder when it is missing.
    Hold keep(const QString &name);
    // The session is done here and its records are gone: its lock is given back and its file removed.
    void release(const QString &name);

    // Of the records listed for a take-up ("<name><suffix>" each), those this program may take up: the ones
    // no other program holds (locked now, until releaseClaims() unless keep() follows) and the ones whose
    // lock failed. Left out: those another program holds (in heldElsewhere) and those this program keeps
    // (live or sent here).
    QStringList claim(const QStringList &records, QLatin1String suffix, QStringList *heldElsewhere = nullptr);
    // The take-up is over: the locks claim() took that keep() did not are given back (their files stay, with
    // the records they guard).
    void releaseClaims();

    // Whether this program holds the session's lock (kept or claimed).
    bool holds(const QString &name) const;

private:
    struct Lock {
        int fd = -1;
        bool kept = false;
    };

    // Under m_mutex.
    Hold take(const QString &name, bool kept);
    void giveBack(const QString &name, bool removeFile);

    const QString m_folder;
    mutable std::mutex m_mutex;
    QHash<QString, Lock> m_locks;
    QSet<QString> m_toldFailed; // locks whose failure is in the log already
};
