/*
 * Builds error contexts, throws errors from them and words their text. A context gains its parts
 * by copying, fail turns it into an Error, and describe joins subject, place and message into the
 * text that what() returns. When an outer layer adds parts through locate, the text is built again
 * from the stored kind, message and context.
 */
#include "jet/base/error.h"

#include <cctype>

namespace jet {

namespace {

// A copy of the context with one of its parts set.
template <class Part>
ErrorContext with(ErrorContext c, Part ErrorContext::*part, Part value) {
    c.*part = std::move(value);
    return c;
}

}  // namespace

// The original stays as it was, so one file context can serve as the base for many tables.
ErrorContext ErrorContext::withFile(std::string path) const {
    return with(*this, &ErrorContext::file, std::move(path));
}
ErrorContext ErrorContext::withTable(std::string name) const {
    return with(*this, &ErrorContext::table, std::move(name));
}
ErrorContext ErrorContext::withIndex(std::string name) const {
    return with(*this, &ErrorContext::index, std::move(name));
}
ErrorContext ErrorContext::withColumn(std::string name) const {
    return with(*this, &ErrorContext::column, std::move(name));
}
ErrorContext ErrorContext::withPage(std::uint32_t number) const {
    return with(*this, &ErrorContext::page, std::optional<std::uint32_t>(number));
}

void ErrorContext::fail(ErrorKind kind, const std::string& message) const { throw Error(kind, message, *this); }

std::string inQuotes(std::string_view name) { return "'" + std::string(name) + "'"; }

namespace {

// What the kind says of the database as a whole, where it says something.
std::string_view stateOf(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::Damaged: return "damaged";
    case ErrorKind::InUse: return "in use by another program";
    default: return {};
    }
}

// "The database 'a.mdb' is damaged"; without a file, the state alone.
std::string subject(ErrorKind kind, const ErrorContext& c) {
    const std::string state(stateOf(kind));
    // With no file, a Damaged error starts with just "damaged", and a NotFound error has no
    // subject at all.
    if (c.file.empty()) return state;
    return "The database " + inQuotes(c.file) + (state.empty() ? "" : " is " + state);
}

std::string place(const ErrorContext& c) {
    std::string out;
    // The separator goes in only when something stands before it, so the known parts join cleanly
    // whichever are absent.
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (!c.table.empty()) add("table " + inQuotes(c.table));
    if (!c.index.empty()) add("index " + inQuotes(c.index));
    if (!c.column.empty()) add("column " + inQuotes(c.column));
    if (c.page) add("page " + std::to_string(*c.page));
    return out;
}

}  // namespace

std::string describe(ErrorKind kind, const ErrorContext& context, std::string_view message) {
    std::string text;
    for (const std::string& part : {subject(kind, context), place(context), std::string(message)})
        if (!part.empty()) text += (text.empty() ? "" : ": ") + part;
    if (text.empty()) return text;
    // toupper is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (text.back() != '.') text += '.';
    return text;
}

// The base class is initialised first, so describe reads message and context before the later
// initialisers move them away.
Error::Error(ErrorKind kind, std::string message, ErrorContext context)
    : std::runtime_error(describe(kind, context, message)),
      kind_(kind),
      message_(std::move(message)),
      context_(std::move(context)) {}

void Error::locate(const ErrorContext& outer) {
    auto fill = [](std::string& mine, const std::string& theirs) {
        if (mine.empty()) mine = theirs;
    };
    fill(context_.file, outer.file);
    fill(context_.table, outer.table);
    fill(context_.index, outer.index);
    fill(context_.column, outer.column);
    if (!context_.page) context_.page = outer.page;
    // runtime_error has no way to change its text, so a new one is assigned over the base. A
    // pointer taken from what() before this call must not be used afterwards.
    std::runtime_error::operator=(std::runtime_error(describe(kind_, context_, message_)));
}

}  // namespace jet
