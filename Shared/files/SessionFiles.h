#pragma once
// The files the gateway and the application keep of one session, side by side in the application's private
// folder (the gateway's vote journal, the application's records of a live or a left session): one name for a
// session on both sides, and files opened as what they are. The folder is the user's alone, yet what stands
// at a file's name is not taken on trust: a link there would have the class's answers and the gateway's token
// appended to, or read from, a file elsewhere, and a file of another user's is none of ours. Standard C++ and
// the system's own calls alone: the gateway, which links no Qt, opens them through here too.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace session_files {

// The bytes a name keeps as they are: a session id is a UUID, which is made of these alone and keeps the name
// it always had.
constexpr bool isPlain(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// The longest suffix either side gives a session's files (".livesession", ".votejournal"), and the length a
// name with it keeps within: a file name holds 255 bytes at most, and a write goes through a temporary file
// whose name is longer still.
constexpr std::size_t kLongestSuffix = 12;
constexpr std::size_t kSafeNameLength = 200;

// FNV-1a of 64 bits: the same on both sides and in every version, with nothing to link.
constexpr std::uint64_t fnv1a64(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The name (before its suffix) of a session's files, for its id as UTF-8 bytes (the application hands the
// gateway its ids so). Every other byte is written as '_' and two upper-case hexadecimal digits: no id puts
// '/' or a dot in the name, and two ids never share one ('_' itself is written so). A name that would outgrow
// a file name's (63 bytes of an id outside ASCII do) is cut, and "_x" and the whole id's hash in 16
// hexadecimal digits end it: '_' is otherwise always followed by an upper-case hexadecimal digit, so such a
// name is never another id's whole one, and two long ids share one only when their hashes are the same.
inline std::string nameOf(std::string_view sessionId)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    name.reserve(sessionId.size());
    for (const char byte : sessionId) {
        const auto c = static_cast<unsigned char>(byte);
        if (isPlain(c)) {
            name += byte;
        } else {
            name += '_';
            name += kHex[c >> 4];
            name += kHex[c & 0xF];
        }
    }
    if (name.size() + kLongestSuffix <= kSafeNameLength)
        return name;
    constexpr std::size_t kHashLength = 2 + 16;
    std::size_t kept = kSafeNameLength - kLongestSuffix - kHashLength;
    // Not through a byte's three characters ('_' only ever starts them): what is left reads as it was
    // written.
    if (name[kept - 1] == '_')
        kept -= 1;
    else if (name[kept - 2] == '_')
        kept -= 2;
    name.resize(kept);
    name += "_x";
    const std::uint64_t hash = fnv1a64(sessionId);
    for (int shift = 60; shift >= 0; shift -= 4)
        name += kHex[(hash >> shift) & 0xF];
    return name;
}

// The name earlier versions gave the files of an id with anything but plain bytes in it (each such byte as
// '_': the gateway's, and the application's for an ASCII id), the same as nameOf's for every other id. Two
// ids may share it: a file found only under it is moved to its session's present name once its contents name
// the session, never written under it.
inline std::string formerNameOf(std::string_view sessionId)
{
    std::string name(sessionId);
    for (char &c : name)
        if (!isPlain(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Whether what the status describes (of a name, not followed) is a regular file of this user's.
inline bool isOwnFile(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

// Opens the file at path itself, never a link's target, and only when it is a regular file of this user's;
// with O_CREAT in flags a missing one is made, 0600. The descriptor (close-on-exec), or -1 with errno: ENOENT
// for none there, ELOOP for a link, EPERM for anything that is not a regular file of the user's. A pipe or a
// device at the name does not hold the open up.
inline int openOwn(const char *path, int flags)
{
    const int fd = ::open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !isOwnFile(status)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    // Blocking again, as a file's reads and writes are.
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode >= 0)
        ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK);
    return fd;
}

// Removes the file at path when it is a regular file of this user's: a link, a folder or another's file at
// the name is left as it is (false, errno EPERM). True as well when nothing is there.
inline bool removeOwn(const char *path)
{
    struct stat status { };
    if (::lstat(path, &status) != 0)
        return errno == ENOENT;
    if (!isOwnFile(status)) {
        errno = EPERM;
        return false;
    }
    return ::unlink(path) == 0 || errno == ENOENT;
}

} // namespace session_files
