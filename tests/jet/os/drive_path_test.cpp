/*
 * Checks how a Windows path with a drive letter becomes a path below a Wine prefix's dosdevices
 * folder. The fixture builds a small prefix in a temporary directory and points WINEPREFIX at it;
 * its tests create files under drive_c and expect results that go through the c: link. The tests
 * without the fixture cover paths that must come back unchanged and the choice of prefix from
 * WINEPREFIX and HOME. Since the result depends on the environment, the variables have to be set
 * before resolveDrivePath is called.
 */
#include "jet/os/drive_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "tests/support/fixtures.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ScopedEnv;

// Makes the missing folders first, as opening a stream does not create them. The temporary stream
// closes at the end of the statement, so the file is complete on return.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A Wine-style prefix: dosdevices/c: links to drive_c.
class DrivePathTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared: the directory, the prefix path made
    // from it, then the variable set to that path. Reordering the declarations would break this.
    DrivePathTest() : prefix_(tmp_.path() / "prefix"), env_("WINEPREFIX", prefix_.string()) {
        fs::create_directories(prefix_ / "dosdevices");
        fs::create_directories(driveC());
        // A relative target is read from the folder that holds the link, so ../drive_c leads from
        // dosdevices to the prefix's own drive_c.
        fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
    }
    fs::path driveC() const { return prefix_ / "drive_c"; }
    // Results are compared in this form: the link stays in the path and is not replaced by the
    // folder it leads to.
    fs::path viaLink() const { return prefix_ / "dosdevices" / "c:"; }

    testsupport::TempDir tmp_;
    fs::path prefix_;
    ScopedEnv env_;
};

TEST(DrivePath, PathsWithoutADriveLetterAreLeftAlone) {
    for (const char* path : {"", "/tmp/Parcelon.mdb", "relative/Parcelon.mdb", "Parcelon\\x.mdb", "C:",
                                   "C:Parcelon.mdb", "C:/Parcelon/Parcelon.mdb", "1:\\Parcelon.mdb",
                                   "\\\\server\\share\\Parcelon.mdb"})
        EXPECT_EQ(jet::os::resolveDrivePath(path), fs::path(path)) << path;
}

TEST_F(DrivePathTest, ResolvesThroughThePrefixsDriveLink) {
    touch(driveC() / "Parcelon" / "Parcelon.mdb");
    const fs::path resolved = jet::os::resolveDrivePath("C:\\Parcelon\\Parcelon.mdb");
    EXPECT_EQ(resolved, viaLink() / "Parcelon" / "Parcelon.mdb");
    EXPECT_TRUE(fs::is_regular_file(resolved));
    // The drive letter's case does not matter; Wine's links are lower case.
    EXPECT_EQ(jet::os::resolveDrivePath("c:\\Parcelon\\Parcelon.mdb"), resolved);
}

TEST_F(DrivePathTest, NamesMatchWithoutRegardToCaseWhereTheExactNameIsAbsent) {
    // Folder and file both differ in case from the path asked for, so the matching has to work at
    // each level.
    touch(driveC() / "parcelon" / "PARCELON.MDB");
    EXPECT_EQ(jet::os::resolveDrivePath("C:\\Parcelon\\Parcelon.mdb"), viaLink() / "parcelon" / "PARCELON.MDB");

    // Latin-1 letters fold too (the product's code page).
    touch(driveC() / "\xc3\x9c" "bersicht" / "a.mdb");  // "Übersicht"
    // The literal is split after \xbc because B is a hexadecimal digit and would otherwise be read
    // as part of the escape.
    EXPECT_EQ(jet::os::resolveDrivePath("C:\\\xc3\xbc" "BERSICHT\\A.MDB"),
              viaLink() / "\xc3\x9c" "bersicht" / "a.mdb");
}

TEST_F(DrivePathTest, TheExactNameWinsOverOnesThatDifferInCase) {
    // The three names differ in case alone, so this needs a file system that tells case apart.
    // Capitals have the lower byte values, which puts PARCELON.MDB first.
    touch(driveC() / "Data" / "parcelon.mdb");
    touch(driveC() / "Data" / "Parcelon.mdb");
    touch(driveC() / "Data" / "PARCELON.MDB");
    EXPECT_EQ(jet::os::resolveDrivePath("C:\\Data\\Parcelon.mdb"), viaLink() / "Data" / "Parcelon.mdb");
    // Without an exact match the choice is stable: the first in byte order.
    EXPECT_EQ(jet::os::resolveDrivePath("C:\\Data\\PaRcElOn.MdB"), viaLink() / "Data" / "PARCELON.MDB");
}

TEST_F(DrivePathTest, SeparatorsDotsAndDoubledSeparatorsAreNormalised) {
    touch(driveC() / "Parcelon" / "Parcelon.mdb");
    const fs::path expected = viaLink() / "Parcelon" / "Parcelon.mdb";
    // "Other" does not exist, so ".." must be worked out on the text and not by walking the
    // folders. At the top of the drive ".." stays there, as on Windows.
    for (const char* path : {"C:\\Parcelon/Parcelon.mdb", "C:\\\\Parcelon\\\\Parcelon.mdb",
                                   "C:\\.\\Parcelon\\Parcelon.mdb", "C:\\Other\\..\\Parcelon\\Parcelon.mdb",
                                   "C:\\..\\..\\Parcelon\\Parcelon.mdb"})
        EXPECT_EQ(jet::os::resolveDrivePath(path), expected) << path;
}

TEST_F(DrivePathTest, NamesBelowAMissingOneAreKeptAsWritten) {
    // Nothing matches "Missing", so there is no folder in which to look for the rest. The path is
    // still returned, which lets a caller name the file it could not find.
    const fs::path resolved = jet::os::resolveDrivePath("C:\\Missing\\Sub\\File.mdb");
    EXPECT_EQ(resolved, viaLink() / "Missing" / "Sub" / "File.mdb");
    EXPECT_FALSE(fs::exists(resolved));
    // A drive the prefix does not have resolves to a path that names nothing.
    EXPECT_FALSE(fs::exists(jet::os::resolveDrivePath("Q:\\Parcelon\\Parcelon.mdb")));
}

TEST(DrivePath, WithoutWineprefixTheHomeFoldersWineIsUsed) {
    testsupport::TempDir home;
    ScopedEnv homeVar("HOME", home.path().string());
    // An unset WINEPREFIX and an empty one must both fall back to .wine in the home folder.
    for (const std::optional<std::string>& prefix : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ScopedEnv prefixVar("WINEPREFIX", prefix);
        // Nothing exists under this home folder: the path is built all the same, with the drive
        // letter in lower case.
        EXPECT_EQ(jet::os::resolveDrivePath("D:\\x.mdb"), home.path() / ".wine" / "dosdevices" / "d:" / "x.mdb");
    }
}

TEST(DrivePath, WithNeitherVariableThePathIsLeftAlone) {
    // Both variables have to go, since HOME alone would still give a prefix. The path then comes
    // back with its backslashes untouched.
    ScopedEnv prefixVar("WINEPREFIX", std::nullopt);
    ScopedEnv homeVar("HOME", std::nullopt);
    EXPECT_EQ(jet::os::resolveDrivePath("C:\\Parcelon\\Parcelon.mdb"), fs::path("C:\\Parcelon\\Parcelon.mdb"));
}

}  // namespace
