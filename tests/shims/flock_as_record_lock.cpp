// A preload library for the tests: flock() becomes a record lock over the
// whole file, owned by the open file, as NFS and SMB mounts make it. Two
// such locks of one process on two open files of a file conflict.
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

extern "C" int flock(int fd, int operation) {
    const int kind = operation & ~LOCK_NB;
    struct flock lock {};
    lock.l_type = static_cast<short>(kind == LOCK_EX ? F_WRLCK : kind == LOCK_SH ? F_RDLCK : F_UNLCK);
    lock.l_whence = SEEK_SET;
    const int command = (operation & LOCK_NB) || kind == LOCK_UN ? F_OFD_SETLK : F_OFD_SETLKW;
    if (::fcntl(fd, command, &lock) == 0)
        return 0;
    if (errno == EAGAIN || errno == EACCES)
        errno = EWOULDBLOCK;
    return -1;
}
