/*
 * Carries stream output to a file descriptor and keeps the reason of the first write that fails.
 * Text collects in CheckedBuffer and goes out through writeOut, which does nothing once a failure
 * is kept. StandardOutput puts such a buffer under std::cout, and CheckedFile under a stream of
 * its own. In both, close() flushes before it closes the descriptor, since either step can bring
 * the failure to report.
 */
#include "util/terminal/checked_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "util/terminal/console.h"

namespace util::terminal {

namespace {

// One call of the system's write; -1 with errno on failure.
long long writeSome(int descriptor, const char* data, std::size_t size) {
#ifdef _WIN32
    // _write takes an unsigned count and returns an int, so a piece stops at 1 GiB; the loop in
    // writeOut sends the rest.
    const unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return _write(descriptor, data, piece);
#else
    return ::write(descriptor, data, size);
#endif
}

int closeDescriptor(int descriptor) {
#ifdef _WIN32
    return _close(descriptor);
#else
    return ::close(descriptor);
#endif
}

int createFile(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
}

}  // namespace

CheckedBuffer::CheckedBuffer(int descriptor) : descriptor_(descriptor) { setp(buffer_, buffer_ + sizeof buffer_); }

bool CheckedBuffer::writeOut(const char* data, std::size_t size) {
    // The system may take only part: of 10 bytes with 4 written, the next turn sends the remaining
    // 6.
    while (size > 0 && failure_.empty()) {
        const long long written = writeSome(descriptor_, data, size);
        // A signal came before anything was written; the same piece is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure_ = written < 0 ? std::strerror(errno) : "nothing could be written";
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return failure_.empty();
}

std::string CheckedBuffer::flushAll() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    // Resets only the pointers; the pending bytes stay in place for the write below. If that fails
    // they are dropped, and the kept reason tells of it.
    setp(buffer_, buffer_ + sizeof buffer_);
    writeOut(buffer_, pending);
    return failure_;
}

CheckedBuffer::int_type CheckedBuffer::overflow(int_type c) {
    if (!flushAll().empty())
        return traits_type::eof();
    // Called without a character this is only a flush, and the result must differ from eof to mean
    // success. Otherwise the buffer has just been emptied, so there is room for the character.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int CheckedBuffer::sync() { return flushAll().empty() ? 0 : -1; }

std::streamsize CheckedBuffer::xsputn(const char* s, std::streamsize n) {
    if (!failure_.empty())
        return 0;
    const auto size = static_cast<std::size_t>(n);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(n));
        return n;
    }
    // Larger than the room left: what is buffered first, then the piece itself.
    if (!flushAll().empty() || !writeOut(s, size))
        return 0;
    return n;
}

StandardOutput::StandardOutput() : buffer_(1), previous_(std::cout.rdbuf(&buffer_)) {
    // Lines show as they are written where a person reads them.
    if (stdoutIsTerminal())
        std::cout.setf(std::ios::unitbuf);
}

StandardOutput::~StandardOutput() {
    // Must come before the old buffer returns: buffer_ is destroyed after this body, and std::cout
    // must not point to it then.
    buffer_.flushAll();
    std::cout.rdbuf(previous_);
}

int StandardOutput::close(std::string_view program, int status) {
    std::cout.flush();
    // Asked of the buffer itself, because the stream knows only that it failed, not why. A
    // descriptor that was already closed (EBADF) is no failure when all writes arrived.
    std::string failure = buffer_.flushAll();
    // A file system may refuse the data only now (a network disk, a quota).
    if (failure.empty() && closeDescriptor(1) != 0 && errno != EBADF)
        failure = std::strerror(errno);
    if (failure.empty())
        return status;
    std::cerr << program << ": cannot write standard output: " << failure << "\n";
    return 1;
}

// The members are built in the order of their declaration: the descriptor first, then the buffer
// that takes it, then the stream on that buffer.
CheckedFile::CheckedFile(const std::filesystem::path& path)
    : descriptor_(createFile(path)), buffer_(descriptor_), stream_(&buffer_) {
    if (descriptor_ < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
}

CheckedFile::~CheckedFile() { close(); }

std::string CheckedFile::flush() {
    stream_.flush();
    return buffer_.flushAll();
}

std::string CheckedFile::close() {
    // Already closed, so the destructor may follow an explicit close() without harm.
    if (descriptor_ < 0)
        return buffer_.failure();
    std::string failure = flush();
    // The descriptor is closed even after a failed flush, but the earlier reason is the one
    // returned.
    if (closeDescriptor(descriptor_) != 0 && failure.empty())
        failure = std::strerror(errno);
    descriptor_ = -1;
    return failure;
}

}  // namespace util::terminal
