// The database file as the operating system holds it: one open file per file
// per process, shared by every connection to it, locked against other programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace jet::os {

class OpenFile;
class SystemFile;

// One connection's use of a file. Several handles on the same file (however
// the path is spelt) share one open file of the system, so that this process
// never conflicts with itself; other programs see a shared lock while only
// readers hold handles and an exclusive lock while a writer does.
class FileHandle {
public:
    // Throws Error: NotFound (no such file), Unsupported (a directory or not
    // a regular file), Io (refused by the system), InUse (locked elsewhere).
    // Messages name the file as `shownAs` (the path as the user wrote it,
    // e.g. before drive-letter resolution); by default `path`.
    static std::unique_ptr<FileHandle> open(const std::filesystem::path& path, bool write,
                                            const std::string& shownAs = {});
    ~FileHandle();

    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // The file as messages name it, and as the system found it.
    const std::filesystem::path& path() const { return shownAs_; }
    const std::filesystem::path& realPath() const { return path_; }
    // The path that finally names it (SystemFile::finalPath), as its open
    // found it: where its journal is, whatever name it was opened by.
    const std::filesystem::path& finalPath() const { return finalPath_; }
    bool writable() const { return write_; }

    std::uint64_t size() const;
    // Reads exactly out.size() bytes at offset; throws Io on a short read.
    void read(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // The bytes from `offset` on into `parts`, one after the other.
    void readInto(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts) const;
    // Writing handles only.
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // `parts` one after the other from `offset` on.
    void writeFrom(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts);
    // Through the fault plan (fault.h), as the writes are.
    void flush();
    // Writing handles only: cuts the file to `size` bytes.
    void truncate(std::uint64_t size);

    // What makes this the file it is (see system_file.h), as its open found it.
    std::uint64_t identityVolume() const;
    std::uint64_t identityIndex() const;
    // Whether the path still names this file, at the size it has now: false
    // when another program moved, replaced or removed it meanwhile.
    bool stillNamed() const;
    // Whether another handle of this process holds the file open for writing.
    bool otherWriter() const;
    // See SystemFile::shareAccessWith: for a journal this user just created.
    void shareAccessWith(const SystemFile& companion) const noexcept;

    // What a layer above made of this open file for all its users in this
    // process (the engine's database on it), kept beside the open file as
    // long as it lives: one made through a writing handle, one through a
    // reading one.
    void share(const std::shared_ptr<void>& user);
    // The one kept for the file `realPath` names now, however the path is
    // spelt: the writer's while it lives, else, when `write` is false, the
    // reader's; null when neither will do.
    static std::shared_ptr<void> sharedUser(const std::filesystem::path& realPath, bool write);

private:
    FileHandle(std::shared_ptr<OpenFile> file, std::filesystem::path path, std::filesystem::path finalPath,
               std::string shownAs, bool write);
    std::shared_ptr<OpenFile> file_;
    std::filesystem::path path_;
    std::filesystem::path finalPath_;
    std::filesystem::path shownAs_;
    bool write_;
};

}  // namespace jet::os
