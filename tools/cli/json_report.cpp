/*
 * Turns an outcome into one line of JSON and appends it to the report file. ObjectOf feeds the
 * fields to ObjectWriter, which quotes names and texts through JsonString; JsonString and IsUtf8
 * both rely on SequenceAt to tell what is UTF-8. JsonReport keeps the file and the first failure:
 * once failure_ is set, Add and Close write nothing more and go on returning false.
 */
#include "tools/cli/json_report.h"

#include <cstdio>
#include <system_error>

#include "util/utf8_path.h"

namespace cli {

namespace {

// The length of the UTF-8 sequence at `at`, 0 when it is not one (overlong
// forms, surrogates and values past U+10FFFF included).
std::size_t SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms, and F5 upwards values past U+10FFFF; a stray
    // continuation byte (80 to BF) also ends with length 0.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    // Four leads allow only part of the range for their second byte: ED A0 80, for one, would be
    // the surrogate U+D800.
    const unsigned char second = byte(at + 1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (char c : bytes) {
        // Without the cast a negative char would print as ffffffc3 cut to the buffer; with it the
        // bytes C3 A9 give "c3a9".
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
        out += two;
    }
    return out;
}

class ObjectWriter {
public:
    ObjectWriter& Field(const char* name, const std::string& value) { return Raw(name, JsonString(value)); }
    // Without this overload a literal would convert to bool before std::string, and be written as
    // true.
    ObjectWriter& Field(const char* name, const char* value) { return Raw(name, JsonString(value)); }
    ObjectWriter& Field(const char* name, bool value) { return Raw(name, value ? "true" : "false"); }
    ObjectWriter& Field(const char* name, std::size_t value) { return Raw(name, std::to_string(value)); }
    ObjectWriter& Field(const char* name, int value) { return Raw(name, std::to_string(value)); }
    ObjectWriter& Field(const char* name, const std::vector<std::string>& values) {
        std::string list = "[";
        for (std::size_t i = 0; i < values.size(); ++i)
            list += (i ? "," : "") + JsonString(values[i]);
        return Raw(name, list + "]");
    }
    // The value goes in unquoted, so it must already be complete JSON. A size above 1 means that a
    // field follows the brace and a comma is due.
    ObjectWriter& Raw(const char* name, const std::string& json) {
        text_ += (text_.size() > 1 ? "," : "") + JsonString(name) + ":" + json;
        return *this;
    }
    std::string Done() { return text_ + "}"; }

private:
    std::string text_ = "{";
};

}  // namespace

bool IsUtf8(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceAt(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceAt(text, at);
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        const char c = text[at];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out + "\"";
}

std::string ObjectOf(const Outcome& o) {
    ObjectWriter object;
    object.Field("path", o.path);
    if (!IsUtf8(o.path))
        object.Field("path_bytes", Hex(o.path));  // the name as the system holds it
    // Before a survey the presence and the two counts are mere defaults, so they are written as
    // "unknown" and null, not as an absence or a zero.
    object.Field("outcome", EndingWord(o.ending))
        .Field("exit_code", static_cast<int>(o.Status()))
        .Field("line", LineOf(o))
        .Field("master", !o.surveyed ? "unknown" : o.masterAdded ? "added" : o.masterWasPresent ? "present" : "absent")
        .Raw("panels_offering_template", o.surveyed ? std::to_string(o.panelsOffering) : "null")
        .Field("panels_filled", o.panelsFilled)
        .Raw("panels_lacking", o.surveyed ? std::to_string(o.panelsLacking) : "null")
        .Field("messages", o.messages)
        .Field("journal_rolled_back", o.journalRolledBack)
        .Field("duration_ms", o.milliseconds);
    return object.Done();
}

JsonReport::JsonReport(const std::string& file) {
    if (file.empty())
        return;
    try {
        out_.emplace(util::Utf8Path(file));
    } catch (const std::system_error& e) {
        failure_ = e.code().message();
    }
}

bool JsonReport::Add(const Outcome& outcome) {
    // With no report asked for, this returns true; after a failure, false.
    if (!out_ || !failure_.empty())
        return failure_.empty();
    out_->stream() << ObjectOf(outcome) << '\n';
    failure_ = out_->flush();
    return failure_.empty();
}

bool JsonReport::Close() {
    // After an earlier failure the close is skipped, so the first reason stays.
    if (out_ && failure_.empty())
        failure_ = out_->close();
    return failure_.empty();
}

}  // namespace cli
