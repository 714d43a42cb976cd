/*
 * Splits CSV text into records in one pass over its characters, where inQuotes decides whether
 * commas and line ends separate fields or are plain text.
 */
#include "tests/support/csv.h"

#include <stdexcept>

namespace testsupport {

std::vector<CsvRecord> parseCsv(const std::string& text) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    CsvField field;
    bool inQuotes = false;
    bool fieldStarted = false;
    auto endField = [&] {
        record.push_back(field);
        field = {};
        fieldStarted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes) {
            // The second quote of a pair is skipped, so two quotes give one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.text += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field.text += c;
            }
            continue;
        }
        // A quote opens a quoted field only at the field's start; in a"b it is kept as text.
        if (c == '"' && !fieldStarted) {
            inQuotes = true;
            field.quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            endField();
            records.push_back(std::move(record));
            record = {};
        } else {
            field.text += c;
            fieldStarted = true;
        }
    }
    if (inQuotes)
        throw std::runtime_error("CSV ends inside a quoted field");
    // A final line end adds no empty record, but a last line such as "a," still gets its empty
    // second field.
    if (fieldStarted || !record.empty()) {
        endField();
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace testsupport
