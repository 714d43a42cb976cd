// Databases made for one test case, from nothing (jet::create): tables,
// rows, optionally an encoded file; the Parcelon shapes in their variants;
// and the checks a writing test runs afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "jet/create/create.h"
#include "jet/table/table.h"
#include "tools/demo/parcelon_demo.h"

namespace testsupport {

namespace jc = jet::create;

jc::ColumnSpec column(std::string name, jet::ColumnType type, std::uint16_t size = 0);
jc::ColumnSpec textColumn(std::string name, std::uint16_t characters);
jc::ColumnSpec autoNumberColumn(std::string name);
jc::IndexSpec primaryKey(std::vector<std::string> columns, std::string name = "PrimaryKey");
jc::IndexSpec indexOn(std::string name, std::vector<std::string> columns, bool unique = false);

class DatabaseBuilder {
public:
    DatabaseBuilder& table(jc::TableSpec spec);
    // Values by position in the table's columns; Null for auto-numbers.
    DatabaseBuilder& rows(std::string table, std::vector<jet::Row> rows);
    // Every page but the header RC4-encoded with this key.
    DatabaseBuilder& encoded(std::uint32_t key = 0x2B6E1A47);
    // Writes the file (which must not exist) and returns its path.
    std::filesystem::path build(const std::filesystem::path& path) const;

private:
    std::vector<jc::TableSpec> tables_;
    std::vector<std::pair<std::string, std::vector<jet::Row>>> rows_;
    jc::DatabaseOptions options_;
};

// Master and Panel with the demo's rows, in the given shape.
DatabaseBuilder parcelonBuilder(const demo::parcelon::Shape& shape = {});

// `count` panels named "Panel <n>" with every slot null and Visible true:
// they fill their pages, so filling their slots later makes rows move.
std::vector<jet::Row> emptySlotPanels(const demo::parcelon::Shape& shape, std::size_t count);

// `unit` repeated and cut to `characters` characters: long texts and memos.
std::u16string repeatedText(std::u16string_view unit, std::size_t characters);

// `jet4 check FILE`: its output; the exit status in *status.
std::string jet4Check(const std::filesystem::path& file, int* status = nullptr);
// A digest of the file's bytes, to show that a refusal changed nothing.
std::string fileDigest(const std::filesystem::path& file);

}  // namespace testsupport

// Fails the test (with the checker's report) unless `jet4 check` says OK.
#define EXPECT_JET4_CHECK_OK(file)                                             \
    do {                                                                       \
        int status_ = -1;                                                      \
        std::string report_ = ::testsupport::jet4Check(file, &status_);       \
        EXPECT_EQ(status_, 0) << report_;                                      \
    } while (0)
