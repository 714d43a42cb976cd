#ifndef _WIN32
#include "jet/os/new_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "jet/error.h"

namespace jet::os {

void createNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            throw Error(ErrorKind::Usage, "Cannot create the database '" + path.string() + "': the file exists.");
        throw Error(ErrorKind::Io, "Cannot create the database '" + path.string() + "': " + std::strerror(err) + ".");
    }
    std::size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    if (err != 0) {
        ::unlink(path.c_str());
        throw Error(ErrorKind::Io, "Cannot create the database '" + path.string() + "': " + std::strerror(err) + ".");
    }
}

}  // namespace jet::os

#endif  // !_WIN32
