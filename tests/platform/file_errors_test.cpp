/*
 * Tries to open files that a connection must refuse and checks the error number and description
 * for each. The refused files are plain text, databases of other versions, a truncated database
 * and one locked by another process. The tests share failedOpen, which returns what the error
 * state holds after the attempt.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "platform/error_state.h"
#include "platform/errors.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/other_formats.h"

using namespace platformtest;
using platform::ErrorCode;

namespace {

// Opens a connection that must fail; returns Err()'s number and description.
std::pair<std::int32_t, std::string> failedOpen(const std::filesystem::path& file) {
    // Cleared first, so an error left by an earlier attempt can't be taken for this one's.
    platform::Err().Clear();
    EXPECT_THROW(connect(file), platform::Failure);
    return {platform::Err().Number(), platform::Err().Description()};
}

}  // namespace

TEST(FileErrors, NotADatabaseAnotherVersionAndADamagedOne) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto text = dir.path() / "notes.mdb";
    // The unnamed stream closes at the end of this statement, so the text is in the file before it
    // is opened below.
    std::ofstream(text) << std::string(8192, 'x');
    const auto [textNumber, textDescription] = failedOpen(text);
    EXPECT_EQ(textNumber, static_cast<std::int32_t>(ErrorCode::UnsupportedFormat));
    EXPECT_EQ(textDescription, testsupport::formatRefusal(text, "it is not an Access database"));

    // Other versions of the format: the same number, and the description says which.
    for (const auto& [other, finding] :
         {std::pair{"testV1997.mdb", "it is an Access 97 (Jet 3) database"},
          std::pair{"testV2007.accdb", "it is an Access 2007 or later database (.accdb)"}}) {
        const auto file = testsupport::sharedDir() / "fixtures" / "access" / other;
        EXPECT_EQ(failedOpen(file), std::make_pair(static_cast<std::int32_t>(ErrorCode::UnsupportedFormat),
                                                   testsupport::formatRefusal(file, finding)));
    }

    // The header is whole but the catalog's pages are cut off.
    const auto cut = dir.copy(parcelon(), "cut.mdb");
    // Keeps the first two 4096-byte pages. The work is done on a copy, so the shared database
    // stays whole.
    std::filesystem::resize_file(cut, 4096 * 2);
    const auto [cutNumber, cutDescription] = failedOpen(cut);
    EXPECT_EQ(cutNumber, static_cast<std::int32_t>(ErrorCode::DamagedFile));
    // rfind with position 0 tests for a prefix. The detail inside the parentheses is left open.
    EXPECT_EQ(cutDescription.rfind("Cannot open database '" + cut.string() +
                                       "'. It may not be a database that your application recognizes, or the file "
                                       "may be corrupt. (",
                                   0),
              0u)
        << cutDescription;
}

// Another program holding the file's write lock.
TEST(FileErrors, AFileLockedElsewhereIsInUse) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const auto marker = dir.path() / "locked";
    // The lock must come from another process, since fcntl locks never conflict within one. The
    // marker file is created only after lockf returns, so its presence proves that the lock is
    // held. The sleep keeps it held, and ends the helper by itself after a minute.
    const std::string script = "import fcntl,sys,time\n"
                               "f=open(sys.argv[1],'r+b'); fcntl.lockf(f, fcntl.LOCK_EX)\n"
                               "open(sys.argv[2],'w').close(); time.sleep(60)\n";
    // The helper's own output is discarded, so the captured text is just the process number that
    // echo prints.
    const std::string pid = testsupport::run("python3 -c " + testsupport::shellQuote(script) + " " +
                                             testsupport::shellQuote(file.string()) + " " +
                                             testsupport::shellQuote(marker.string()) + " >/dev/null 2>&1 & echo $!");
    // Waits at most 1000 times 10 ms, about ten seconds.
    for (int i = 0; i < 1000 && !std::filesystem::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(marker)) << "the locking helper did not start";
    // Must run before the helper is killed, because its lock ends with it.
    const auto [number, description] = failedOpen(file);
    ::kill(std::stoi(pid), SIGKILL);
    EXPECT_EQ(number, static_cast<std::int32_t>(ErrorCode::FileInUse));
    EXPECT_EQ(description, "Could not use '" + file.string() + "'; file already in use.");
}
