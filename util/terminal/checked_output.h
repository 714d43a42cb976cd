// Output whose loss is told, not hidden: a full disk, /dev/full or a pipe
// closed early makes a write fail, and a program that writes its results
// must then say so and end with status 1, instead of ending as if they had
// all arrived.
#pragma once

#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace util::terminal {

// A buffered stream buffer over a file descriptor that keeps the first
// failure: from then on it writes nothing more, and its stream goes bad, so
// that a long writer can stop early.
class CheckedBuffer : public std::streambuf {
public:
    explicit CheckedBuffer(int descriptor);
    CheckedBuffer(const CheckedBuffer&) = delete;
    CheckedBuffer& operator=(const CheckedBuffer&) = delete;

    // Writes out what is buffered; empty when everything so far arrived,
    // else the system's reason for the first failure.
    std::string flushAll();
    const std::string& failure() const { return failure_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    bool writeOut(const char* data, std::size_t size);

    int descriptor_;
    std::string failure_;
    char buffer_[64 * 1024];
};

// std::cout through a CheckedBuffer on standard output while the object
// lives. A program makes one first thing in main and returns close(...).
class StandardOutput {
public:
    StandardOutput();
    ~StandardOutput();
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The exit status: `status` when everything written arrived, else 1 after
    // "PROGRAM: cannot write standard output: REASON" on standard error.
    int close(std::string_view program, int status);

private:
    CheckedBuffer buffer_;
    std::streambuf* previous_;
};

// A file written whole or reported: created (or emptied), written through a
// CheckedBuffer; flush() passes each piece to the system at once, so that a
// run cut off leaves the pieces written so far.
class CheckedFile {
public:
    // Throws std::system_error naming the file, its code the reason, when it cannot be created.
    explicit CheckedFile(const std::filesystem::path& path);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    std::ostream& stream() { return stream_; }
    // Empty when everything written so far reached the system, else the reason.
    std::string flush();
    // Flushes and closes; empty when everything arrived, else the reason.
    std::string close();

private:
    int descriptor_;
    CheckedBuffer buffer_;
    std::ostream stream_;
};

}  // namespace util::terminal
