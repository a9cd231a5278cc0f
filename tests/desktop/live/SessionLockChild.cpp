// Another KELO of the same user, as far as its sessions' locks go: it holds the lock of each session named,
// says so ("held <name>", or "<name> not held" for one it could not take), and keeps them until it is killed
// or its input ends.
//   session_lock_child <folder> <name>...
#include "live/station/SessionLocks.h"

#include <QString>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: session_lock_child <folder> <name>...\n", stderr);
        return 2;
    }
    SessionLocks locks(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const bool held = locks.keep(name) == SessionLocks::Hold::Held;
        std::printf(held ? "held %s\n" : "%s not held\n", argv[i]);
    }
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}
