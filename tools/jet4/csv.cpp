/*
 * Writes one record straight to the stream and keeps nothing between calls, so the header and the
 * data rows take the same path.
 */
#include "tools/jet4/csv.h"

namespace jet4 {

void writeCsvRecord(std::ostream& out, const std::vector<std::optional<std::string>>& fields, bool quoteEmpty) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out << ',';
        if (!fields[i])
            continue;
        const std::string& f = *fields[i];
        // With quoteEmpty false, an empty text prints nothing, just like NULL.
        bool quote = (f.empty() && quoteEmpty) || f.find_first_of(",\"\r\n") != std::string::npos;
        if (!quote) {
            out << f;
            continue;
        }
        out << '"';
        for (char c : f) {
            if (c == '"')
                out << '"';
            out << c;
        }
        out << '"';
    }
    out << "\r\n";
}

}  // namespace jet4
