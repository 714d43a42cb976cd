// Splits a query text into tokens, each with the character position where it starts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::sql {

enum class TokenKind {
    Word,         // a bare name or a keyword (letters, digits, '_'; not starting with a digit)
    Bracketed,    // [any name]
    String,       // 'text' with '' for an apostrophe; text holds the value
    Star,
    Dot,
    Comma,
    Equals,
    OpenParen,
    CloseParen,
    Semicolon,
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;           // name, keyword or literal value (UTF-8)
    std::size_t position = 0;   // 1-based character position in the query text
    std::string spelling;       // the token as written, for error messages
};

// Throws the syntax error (Err() set, Failure) for a character outside the
// subset, an unterminated literal or bracket, or an empty bracketed name.
std::vector<Token> tokenize(const std::string& query);

// Raises the syntax error for `query` at `position` with the given reason.
[[noreturn]] void syntaxError(const std::string& query, std::size_t position, const std::string& reason);

}  // namespace platform::sql
