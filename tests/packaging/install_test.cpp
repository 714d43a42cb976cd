// What `cmake --install` and the Debian package put on a Linux system: the
// programs, the window's desktop entry and icon, and the manual pages.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run;
using testsupport::shellQuote;

// Compared with what the installed programs print for --version, with the title line of each
// manual page and, with "-1" added, with the Debian version and changelog. All of these must move
// together when the project's version changes.
const std::string kVersion = PROJECT_VERSION;

// The window's program is listed only in a build that has it, so the tests that loop over this
// list also pass in a console-only build.
std::vector<std::string> programs() {
    std::vector<std::string> names = {"add-dhl-docs-cli", "jet4"};
    if (WITH_WINDOW)
        names.insert(names.begin(), "add-dhl-docs");
    return names;
}

// The shell's own lookup decides through its exit status, and its output is discarded. The status
// starts at 1, so a command counts as missing until the shell has said otherwise.
bool haveCommand(const std::string& name) {
    int status = 1;
    run("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

// A file that cannot be opened gives an empty string, not an error. Callers therefore meet a
// missing file as wrong content: pngSize returns {0, 0}, and the search for "<svg" finds nothing.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG's signature and IHDR chunk; {0, 0} if it is none.
std::pair<unsigned, unsigned> pngSize(const fs::path& file) {
    const std::string bytes = fileText(file);
    // The 24 bytes are the 8-byte signature, the chunk's 4-byte length, its 4-byte type at 12,
    // then width at 16 and height at 20. The size test must come first, since the compare at 12
    // and the reads up to byte 23 rely on it.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG stores its numbers with the high byte first: 00 00 01 00 gives 256. The cast to unsigned
    // char keeps a byte of 0x80 or more from being sign-extended over the bits already gathered.
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// The keys of a desktop entry's [Desktop Entry] group; a key given twice is kept as "<twice>".
std::map<std::string, std::string> desktopKeys(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::istringstream in(fileText(file));
    // The group holds the whole header line, brackets included. It is empty until the first
    // header, so keys before that are dropped, as are those of later groups.
    std::string line, group;
    while (std::getline(in, line)) {
        if (line.starts_with('['))
            group = line;
        else if (group == "[Desktop Entry]" && line.find('=') != std::string::npos) {
            // The split is at the first '=', so a value may hold more of them: "Exec=a b=c" gives
            // the key "Exec" and the value "a b=c". Blanks around the '=' are kept.
            const std::string key = line.substr(0, line.find('='));
            // Asked before keys[key] below, which creates the entry and would make each key look
            // like a repeat.
            const bool twice = keys.contains(key);
            keys[key] = twice ? "<twice>" : line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

// One install into a temporary prefix, shared by the tests of what it left.
class Installed : public ::testing::Test {
protected:
    // googletest calls this once, before the suite's first test, so the tests share one tree and
    // should only read it. Error output is merged into output_ for SetUp to show.
    static void SetUpTestSuite() {
        prefix_ = new testsupport::TempDir;
        output_ = run(shellQuote(CMAKE_COMMAND) + " --install " + shellQuote(BUILD_DIR) + " --prefix " +
                          shellQuote(prefix_->path().string()) + " 2>&1",
                      &status_);
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    // A fatal failure here keeps googletest from running the test body, so a failed install is
    // reported with its own output and not as a series of missing files.
    void SetUp() override { ASSERT_EQ(status_, 0) << output_; }
    static fs::path at(const std::string& relative) { return prefix_->path() / relative; }

    // These are static because the suite's set-up runs without a fixture object. The -1 makes
    // SetUp fail unless the install has reported success.
    static inline testsupport::TempDir* prefix_ = nullptr;
    static inline int status_ = -1;
    static inline std::string output_;
};

TEST_F(Installed, ProgramsRunFromTheBinFolder) {
    for (const std::string& name : programs()) {
        const fs::path program = at("bin/" + name);
        ASSERT_TRUE(fs::is_regular_file(program)) << program;
        // The execute bit for others is what lets users other than the owner and group start the
        // program.
        EXPECT_NE(fs::status(program).permissions() & fs::perms::others_exec, fs::perms::none) << program;
    }
    // The window's program is left out of this list: it is checked as a file above but not
    // started.
    for (const char* name : {"add-dhl-docs-cli", "jet4"}) {
        int status = -1;
        const std::string out = run(shellQuote(at(std::string("bin/") + name).string()) + " --help", &status);
        EXPECT_EQ(status, 0) << name << "\n" << out;
        EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
        const std::string version = run(shellQuote(at(std::string("bin/") + name).string()) + " --version");
        // Compares the first line with its line end, so further lines may follow. Output without
        // any line end fails: npos + 1 wraps to 0 and the substring is empty.
        EXPECT_EQ(version.substr(0, version.find('\n') + 1), std::string(name) + " " + kVersion + "\n");
    }
    for (const auto& entry : fs::recursive_directory_iterator(prefix_->path()))
        EXPECT_FALSE(entry.path().filename().string().ends_with("_tests")) << "a test program is installed: " << entry;
}

TEST_F(Installed, DesktopEntryStartsTheWindowWithNoArguments) {
    if (!WITH_WINDOW)
        GTEST_SKIP() << "built without the window";
    if (!haveCommand("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup.sh installs it)";
    const fs::path entry = at("share/applications/add-dhl-docs.desktop");
    ASSERT_TRUE(fs::is_regular_file(entry)) << entry;
    int status = -1;
    const std::string verdict = run("desktop-file-validate " + shellQuote(entry.string()) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << verdict;
    // The exit status alone is not enough, because the validator can print warnings or hints and
    // still return 0.
    EXPECT_EQ(verdict, "") << "warnings or hints";

    // Not const, because [] is used to read it: a missing key then reads as an empty string and
    // fails its comparison. That read also inserts the key, so "Version", which is tested with
    // contains below, must not be read this way first.
    auto keys = desktopKeys(entry);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Exec"], "add-dhl-docs") << "the window takes no file or other argument";
    EXPECT_TRUE(fs::is_regular_file(at("bin/" + keys["Exec"]))) << "Exec names no installed program";
    EXPECT_EQ(keys["Icon"], "add-dhl-docs");
    EXPECT_EQ(keys["Terminal"], "false");
    EXPECT_FALSE(keys["Name"].empty());
    EXPECT_FALSE(keys["Comment"].empty());
    // The added semicolon lets the first category match like the others: "Office;Utility;" becomes
    // ";Office;Utility;", and a search for ";Office;" cannot hit part of a longer name.
    const std::string categories = ";" + keys["Categories"];
    EXPECT_TRUE(categories.find(";Office;") != std::string::npos || categories.find(";Utility;") != std::string::npos)
        << keys["Categories"];
    EXPECT_FALSE(keys.contains("Version")) << "that key names the entry format's version, not ours";
}

TEST_F(Installed, IconAtTheSizesDesktopsLookFor) {
    if (!WITH_WINDOW)
        GTEST_SKIP() << "built without the window";
    for (unsigned size : {16u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = at("share/icons/hicolor/" + folder + "/apps/add-dhl-docs.png");
        // The size comes from the image itself, so a 32x32 picture in the 48x48 folder fails. A
        // missing icon reads as {0, 0} and fails here too.
        EXPECT_EQ(pngSize(icon), std::make_pair(size, size)) << icon;
    }
    const std::string svg = fileText(at("share/icons/hicolor/scalable/apps/add-dhl-docs.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos) << "no scalable icon";
}

// A page as man reads it: installed compressed, as Debian wants it.
std::string pageText(const fs::path& page) { return run("gzip -dc " + shellQuote(page.string())); }

TEST_F(Installed, ManualPagesCarryTheVersionAndRenderCleanly) {
    // Without groff the text checks still run for each page. The skip comes after the loop, so
    // that it doesn't cut them off.
    const bool haveGroff = haveCommand("groff");
    for (const std::string& name : programs()) {
        const fs::path page = at("share/man/man1/" + name + ".1.gz");
        ASSERT_TRUE(fs::is_regular_file(page)) << page;
        const std::string text = pageText(page);
        ASSERT_FALSE(text.empty()) << page;
        std::istringstream lines(text);
        std::string title;
        std::getline(lines, title);
        EXPECT_TRUE(title.starts_with(".TH ")) << page << ": " << title;
        EXPECT_NE(title.find("\"add-dhl-docs " + kVersion + "\""), std::string::npos) << page << ": " << title;
        // Any '@' counts as an unfilled placeholder, so a page cannot use that character in its
        // own text either.
        EXPECT_EQ(text.find('@'), std::string::npos) << page << ": a placeholder is left";
        if (!haveGroff)
            continue;
        int status = -1;
        // With -z groff writes no formatted page, so whatever is captured is a complaint. The
        // pipeline's status is that of groff, its last command.
        const std::string warnings =
            run("gzip -dc " + shellQuote(page.string()) + " | groff -man -ww -z 2>&1", &status);
        EXPECT_EQ(status, 0) << page;
        EXPECT_EQ(warnings, "") << page;
    }
    if (!haveGroff)
        GTEST_SKIP() << "groff is not installed (scripts/setup.sh installs it): the pages were not rendered";
}

// Every option and command that a program's --help names is in its page.
TEST_F(Installed, ManualPagesNameWhatTheProgramsHelpNames) {
    for (const char* name : {"add-dhl-docs-cli", "jet4"}) {
        std::string page = pageText(at(std::string("share/man/man1/") + name + ".1.gz"));
        // The page source writes a hyphen as "\-". Dropping the backslashes turns "\-\-help" into
        // "--help", the form the help text uses. The loop's variable hides the fixture's at() only
        // inside this loop, so the call below still reaches the function.
        for (auto at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
            page.erase(at, 1);
        const std::string help = run(shellQuote(at(std::string("bin/") + name).string()) + " --help");
        std::istringstream words(help);
        std::string word, previous;
        while (words >> word) {
            // Takes usage punctuation off both ends: "[--yes]," becomes "[--yes" and then "--yes".
            // A word of nothing but punctuation becomes empty, since npos + 1 is 0.
            word = word.substr(0, word.find_last_not_of(",.;:)]|") + 1);
            word.erase(0, word.find_first_not_of("[(|"));
            // A bare "--" is not an option name. A command is the word right after "jet4", so
            // "jet4 check" has "check" looked up, while "jet4 --help" counts as an option.
            const bool option = word.starts_with("--") && word.size() > 2;
            const bool command = previous == "jet4" && !word.starts_with('-');
            if (option || command) {
                EXPECT_NE(page.find(word), std::string::npos) << name << ": the page lacks " << word << "\n" << help;
            }
            previous = word;
        }
    }
}

// Each page tells what the journal beside a database is, and shows examples.
TEST_F(Installed, ManualPagesHaveFilesAndExamples) {
    for (const std::string& name : programs()) {
        const std::string page = pageText(at("share/man/man1/" + name + ".1.gz"));
        EXPECT_NE(page.find("\n.SH FILES\n"), std::string::npos) << name;
        // Searched in the raw page source, where the hyphen still has its backslash; the same
        // holds for the example command below.
        EXPECT_NE(page.find("\\-journal\n"), std::string::npos) << name << ": FILES names no journal";
        EXPECT_NE(page.find("Never delete a journal by hand"), std::string::npos) << name;
        EXPECT_NE(page.find("\n.SH EXAMPLES\n"), std::string::npos) << name;
    }
    const std::string cli = pageText(at("share/man/man1/add-dhl-docs-cli.1.gz"));
    EXPECT_NE(cli.find("\\-\\-yes \\-\\-report out.jsonl site1.mdb site2.mdb"), std::string::npos)
        << "no roll-out over many sites with a report";
}

// The Debian packages, made once by cpack: the console programs and jet4 in
// one that needs no Qt, the window in another.
class DebianPackages : public ::testing::Test {
protected:
    // Returning early leaves dir_ null, which SetUp takes as the sign to skip each test. With the
    // tools present, a failing cpack shows in status_ instead.
    static void SetUpTestSuite() {
        if (!haveCommand("dpkg-shlibdeps") || !haveCommand("dpkg-deb"))
            return;
        dir_ = new testsupport::TempDir;
        output_ = run(shellQuote(CPACK_COMMAND) + " --config " +
                          shellQuote(std::string(BUILD_DIR) + "/CPackConfig.cmake") + " -B " +
                          shellQuote(dir_->path().string()) + " 2>&1",
                      &status_);
        // Packages are found by the name in their control data, not by file name. The command's
        // output ends in a line end, which stays part of the map's key.
        for (const auto& entry : fs::directory_iterator(dir_->path()))
            if (entry.path().extension() == ".deb")
                debs_[run("dpkg-deb --field " + shellQuote(entry.path().string()) + " Package")] = entry.path();
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!dir_)
            GTEST_SKIP() << "dpkg-dev is not installed (scripts/setup.sh installs it)";
        ASSERT_EQ(status_, 0) << output_;
    }
    static std::vector<std::string> packages() {
        std::vector<std::string> names = {"add-dhl-docs-cli"};
        if (WITH_WINDOW)
            names.push_back("add-dhl-docs");
        return names;
    }
    // The .deb of a package; a failure when cpack made none.
    static fs::path deb(const std::string& package) {
        // The line end matches the keys as they were stored. An ASSERT cannot be used in a
        // function that returns a value, so a missing package records a failure and yields an
        // empty path.
        const auto found = debs_.find(package + "\n");
        EXPECT_NE(found, debs_.end()) << "no package " << package << "\n" << output_;
        return found == debs_.end() ? fs::path() : found->second;
    }
    // The answer keeps its final line end, so exact comparisons must include one.
    static std::string field(const std::string& package, const std::string& name) {
        return run("dpkg-deb --field " + shellQuote(deb(package).string()) + " " + name);
    }
    // The path must be spelled as in the archive, with its leading "./". The file goes to standard
    // output and nothing is unpacked to disk.
    static std::string member(const std::string& package, const std::string& path) {
        return run("dpkg-deb --fsys-tarfile " + shellQuote(deb(package).string()) + " | tar -xOf - " + shellQuote(path));
    }

    static inline testsupport::TempDir* dir_ = nullptr;
    static inline int status_ = -1;
    static inline std::string output_;
    static inline std::map<std::string, fs::path> debs_;
};

TEST_F(DebianPackages, TheConsoleProgramsNeedNoQtTheWindowDoes) {
    // Catches a surplus package as well as a missing one.
    EXPECT_EQ(debs_.size(), packages().size()) << output_;
    for (const std::string& package : packages()) {
        EXPECT_EQ(field(package, "Version"), kVersion + "-1\n") << package;
        const std::string maintainer = field(package, "Maintainer");
        EXPECT_NE(maintainer.find(".invalid>"), std::string::npos) << "no address of the project's own: " << maintainer;
        const std::string depends = field(package, "Depends");
        for (const char* library : {"libc6", "libstdc++6"})
            EXPECT_NE(depends.find(library), std::string::npos) << package << " Depends: " << depends;
        // Compares two truths, so it both demands Qt of the window's package and forbids it in the
        // console one.
        EXPECT_EQ(depends.find("qt") != std::string::npos, package == "add-dhl-docs") << package << " Depends: " << depends;
    }
}

TEST_F(DebianPackages, EachHoldsItsProgramsPagesAndDocuments) {
    std::map<std::string, std::vector<std::string>> files = {
        {"add-dhl-docs-cli", {"./usr/bin/add-dhl-docs-cli", "./usr/bin/jet4", "./usr/share/man/man1/add-dhl-docs-cli.1.gz",
                              "./usr/share/man/man1/jet4.1.gz"}},
        {"add-dhl-docs", {"./usr/bin/add-dhl-docs", "./usr/share/man/man1/add-dhl-docs.1.gz",
                          "./usr/share/applications/add-dhl-docs.desktop",
                          "./usr/share/icons/hicolor/48x48/apps/add-dhl-docs.png"}},
    };
    for (const std::string& package : packages()) {
        const std::string contents = run("dpkg-deb --contents " + shellQuote(deb(package).string()));
        files[package].push_back("./usr/share/doc/" + package + "/copyright");
        files[package].push_back("./usr/share/doc/" + package + "/changelog.Debian.gz");
        // The listing puts the path last on its line. The blank before and the line end after make
        // the whole path match, not a part of a longer one.
        for (const std::string& file : files[package])
            EXPECT_NE(contents.find(" " + file + "\n"), std::string::npos) << package << ": " << file << "\n" << contents;
        // The line end is needed: without it the console package's own /usr/bin/add-dhl-docs-cli
        // would match as well.
        const std::string other = package == "add-dhl-docs" ? "/usr/bin/jet4" : "/usr/bin/add-dhl-docs\n";
        EXPECT_EQ(contents.find(other), std::string::npos) << package << " holds " << other;
    }
}

// The copyright file in the machine-readable form, with the licence as
// LICENSE holds it; the changelog names the package's version.
TEST_F(DebianPackages, CopyrightIsMachineReadableWithTheLicenceAndTheChangelogTheVersion) {
    std::string licence = fileText(fs::path(SOURCE_DIR) / "LICENSE");
    licence = licence.substr(licence.find("\n\n", licence.find("Copyright (c)")) + 2);
    for (const std::string& package : packages()) {
        const std::string copyright = member(package, "./usr/share/doc/" + package + "/copyright");
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
            << copyright;
        EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 the add-dhl-docs contributors\nLicense: Expat\n"),
                  std::string::npos)
            << copyright;
        // The stand-alone licence paragraph, its lines indented and its empty lines " .".
        const std::size_t text = copyright.find("\nLicense: Expat\n ", copyright.find("License: Expat") + 1);
        ASSERT_NE(text, std::string::npos) << copyright;
        std::string body;
        // The matched text is 17 characters long. Skipping 16 leaves the blank that indents the
        // first licence line, without which the loop below would stop at once.
        std::istringstream lines(copyright.substr(text + 16));
        // The first line without an indent ends the paragraph. " ." becomes an empty line and "
        // text" becomes "text", each with its line end restored, so that the body can equal
        // LICENSE exactly.
        for (std::string line; std::getline(lines, line) && line.starts_with(' ');)
            body += (line == " ." ? "" : line.substr(1)) + "\n";
        EXPECT_EQ(body, licence);

        const std::string changelog =
            run("dpkg-deb --fsys-tarfile " + shellQuote(deb(package).string()) + " | tar -xOf - " +
                shellQuote("./usr/share/doc/" + package + "/changelog.Debian.gz") + " | gzip -dc");
        // Both packages carry the same name here, add-dhl-docs, even the console one, and the
        // current version must be the topmost entry.
        EXPECT_EQ(changelog.rfind("add-dhl-docs (" + kVersion + "-1) unstable; urgency=medium\n", 0), 0u) << changelog;
    }
}

TEST_F(DebianPackages, LintianFindsNoErrors) {
    if (!haveCommand("lintian"))
        GTEST_SKIP() << "lintian is not installed (scripts/setup.sh installs it)";
    std::string debs;
    for (const std::string& package : packages())
        debs += " " + shellQuote(deb(package).string());
    int status = -1;
    const std::string verdict = run("lintian --fail-on error" + debs + " 2>&1", &status);
    std::cout << verdict;  // the warnings, for whoever reads the test's log
    EXPECT_EQ(status, 0) << verdict;
    // Besides the exit status, each error line is reported as a failure of its own, so the log
    // names them one by one.
    std::istringstream lines(verdict);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.starts_with("E: ")) << line;
}

}  // namespace
