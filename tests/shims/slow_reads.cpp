// A preload library for the window's tests on a display: every read of a
// file takes SLOW_READ_MICROSECONDS longer, as on a slow disk or network
// share, so that an install of a modest database lasts long enough to cover
// and uncover the window meanwhile.
#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void Wait() {
    static const long micros = [] {
        const char* set = std::getenv("SLOW_READ_MICROSECONDS");
        return set ? std::atol(set) : 0L;
    }();
    if (micros > 0)
        ::usleep(static_cast<useconds_t>(micros));
}

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    Wait();
    return next(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    Wait();
    return next(fd, buffer, count, offset);
}

extern "C" ssize_t preadv(int fd, const struct iovec* parts, int count, off_t offset) {
    static const auto next = Next<ssize_t (*)(int, const struct iovec*, int, off_t)>("preadv");
    Wait();
    return next(fd, parts, count, offset);
}
