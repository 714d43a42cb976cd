#include "ui/Files_.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/fixtures.h"
#include "tests/support/wine_prefix.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Touch;
using ui::FileExists;

class FileExistsTest : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return tmp_.path() / name; }
    testsupport::TempDir tmp_;
};

TEST_F(FileExistsTest, OnlyOrdinaryFilesCount) {
    Touch(at("Parcelon.mdb"));
    Touch(at(".Parcelon.mdb"));
    Touch(at(".wine/drive_c/Parcelon.mdb"));  // hidden folders on the way do not count
    Touch(at("   "));                         // a name of blanks is a name
    fs::create_directories(at("Folder.mdb"));
    fs::create_symlink(at("Parcelon.mdb"), at("link.mdb"));
    fs::create_symlink(at("gone.mdb"), at("dangling.mdb"));
    ASSERT_EQ(mkfifo(at("pipe.mdb").c_str(), 0600), 0);

    const struct {
        fs::path path;
        bool exists;
    } cases[] = {
        {at("Parcelon.mdb"), true},
        {at(".wine/drive_c/Parcelon.mdb"), true},
        {at("   "), true},
        {at("link.mdb"), true},
        {at(".Parcelon.mdb"), false},
        {at("Folder.mdb"), false},
        {at("Folder.mdb/"), false},
        {at("Parcelon.mdb/"), false},  // a file is no folder
        {at("missing.mdb"), false},
        {at("dangling.mdb"), false},
        {at("pipe.mdb"), false},
        {at("*.mdb"), false},  // no wildcards on POSIX: the name is taken as written
        {at("parcelon.MDB"), false},  // POSIX names keep their case outside drive paths
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.path.string()), c.exists) << c.path;
}

TEST_F(FileExistsTest, TextsThatNameNoFileAreFalseWithoutFailing) {
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(" "));
    EXPECT_FALSE(FileExists(std::string("Parcelon.mdb\0x", 14)));
    EXPECT_FALSE(FileExists(std::string(70000, 'a')));  // far past the system's limit
    EXPECT_FALSE(FileExists("\xff\xfe not UTF-8"));
}

TEST(FileExistsDrivePath, DriveLetterPathsAreLookedUpInTheWinePrefix) {
    testsupport::WinePrefix prefix;
    EXPECT_FALSE(FileExists("C:\\Parcelon\\Parcelon.mdb"));
    prefix.placeDefault();
    EXPECT_TRUE(FileExists("C:\\Parcelon\\Parcelon.mdb"));
    EXPECT_TRUE(FileExists("c:\\PARCELON\\parcelon.mdb"));  // as Wine finds it
    EXPECT_FALSE(FileExists("C:\\Parcelon"));
    EXPECT_FALSE(FileExists("C:\\Parcelon\\"));
    Touch(prefix.driveC() / "Parcelon" / ".hidden.mdb");
    EXPECT_FALSE(FileExists("C:\\Parcelon\\.hidden.mdb"));
}

}  // namespace
