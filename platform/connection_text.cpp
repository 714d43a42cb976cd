/*
 * Reads a connection text from left to right, taking one item off the front at a time until the
 * data source or the end is reached. Keys are compared in lower case, and properties other than
 * the provider and data source are refused. The provider and path are judged after the loop, so a
 * malformed item is reported before a missing provider.
 */
#include "platform/connection_text.h"

#include <algorithm>
#include <string_view>

#include "platform/errors.h"

namespace platform {

namespace {

constexpr std::string_view kJetProvider = "microsoft.jet.oledb.4.0";

// The result is a view into the caller's text, which must outlive it.
std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Keys are ASCII; lowered by the ASCII rule whatever the locale.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// A value other than the data source may be quoted, as ADO allows.
std::string_view unquote(std::string_view v) {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

ConnectionProperties parseConnectionText(const std::string& text) {
    ConnectionProperties result;
    bool haveProvider = false;
    bool haveSource = false;
    std::string_view rest = text;
    while (!trim(rest).empty()) {
        const std::size_t equals = rest.find('=');
        const std::size_t semicolon = rest.find(';');
        // A missing character is found at npos, the largest position, so "Provider;" also comes
        // here: its semicolon is at 8 and there is no equals sign. With neither character present
        // the test fails and the next check raises.
        if (semicolon < equals) {  // an empty item ("a=b;;c=d") or a key without value
            if (!trim(rest.substr(0, semicolon)).empty())
                raise(ErrorCode::InvalidConnectionText,
                      {"no value for '" + std::string(trim(rest.substr(0, semicolon))) + "'"});
            rest.remove_prefix(semicolon + 1);
            continue;
        }
        if (equals == std::string_view::npos)
            raise(ErrorCode::InvalidConnectionText, {"no value for '" + std::string(trim(rest)) + "'"});
        const std::string key = lower(trim(rest.substr(0, equals)));
        rest.remove_prefix(equals + 1);
        // The path keeps its leading blanks. A provider written after it is swallowed too: "Data
        // Source=x;Provider=y" gives the path "x;Provider=y" and then fails for want of a
        // provider.
        if (key == "data source") {
            // Last by construction: everything that follows is the path.
            result.dataSource = std::string(rest);
            haveSource = true;
            break;
        }
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view value = unquote(trim(rest.substr(0, end)));
        // The last item may have no semicolon; end is then the size, and stepping one further
        // would pass the end of the view.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (key == "provider") {
            if (haveProvider) raise(ErrorCode::InvalidConnectionText, {"the provider is named twice"});
            result.provider = std::string(value);
            haveProvider = true;
        } else {
            raise(ErrorCode::InvalidConnectionText, {"unknown property '" + key + "'"});
        }
    }
    if (!haveProvider || lower(result.provider) != kJetProvider)
        raise(ErrorCode::ProviderNotFound,
              {haveProvider ? "'" + result.provider + "'" : std::string("no provider named")});
    // A path of blanks is not empty and is passed on as written.
    if (!haveSource || result.dataSource.empty()) raise(ErrorCode::InvalidPath, {result.dataSource});
    return result;
}

}  // namespace platform
