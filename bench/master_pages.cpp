// Pages the Master check reads against a full scan of Master:
//   master_pages FILE...
// For each file, the pages read (the bytes the process reads, in pages; a
// scan reads runs of pages at once) by the installation's Master check, and
// by a scan that reads every Master row through the engine. The check must
// not grow with the table.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

#include "install/UPS.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "util/recording_windowing.h"

namespace {

// Pages this process has read so far (Linux: /proc/self/io; reading it adds
// less than a page).
std::uint64_t pagesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value / 4096;
    return 0;
}

std::uint64_t checkPages(const std::string& path) {
    bool failed = false;
    const std::uint64_t before = pagesReadSoFar();
    const bool present = install::IsServiceInMaster(install::BuiltInService().ServiceCode, path, failed);
    const std::uint64_t pages = pagesReadSoFar() - before;
    if (failed) throw std::runtime_error("the Master check failed on " + path);
    (void)present;
    return pages;
}

std::uint64_t scanPages(const std::string& path, std::size_t& rows) {
    const std::uint64_t before = pagesReadSoFar();
    {
        auto db = jet::Database::open(path);
        auto master = db->table("Master");
        auto scanner = master->scan();
        jet::RowId id;
        for (rows = 0; scanner.next(id); ++rows) master->read(id);
    }
    return pagesReadSoFar() - before;
}

}  // namespace

int main(int argc, char** argv) {
    util::RecordingWindowing quiet;  // error boxes, if any, are not shown
    util::ScopedToolkit installed(quiet);
    try {
        for (int i = 1; i < argc; ++i) {
            std::size_t rows = 0;
            const std::uint64_t scan = scanPages(argv[i], rows);
            const std::uint64_t check = checkPages(argv[i]);
            std::cout << argv[i] << ": Master rows " << rows << ", check reads " << check << " pages, full scan reads "
                      << scan << " pages\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "master_pages: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
