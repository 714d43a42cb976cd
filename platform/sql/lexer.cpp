/*
 * Turns a query into tokens in one left-to-right pass that keeps two cursors in step: a byte index
 * for cutting text and a character position for errors. run() skips blanks and calls next(), which
 * picks a reader by the first character; a reader leaves both cursors just past its token. The
 * list closes with an End token, so its consumer can stop there without checking bounds. Errors
 * throw through syntaxError(), so a partial list is never returned.
 */
#include "platform/sql/lexer.h"

#include "platform/errors.h"

namespace platform::sql {

namespace {

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Letters beyond ASCII are allowed in bare names, as Jet allows them.
bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool isNamePart(char c) { return isNameStart(c) || isDigit(c); }

class Lexer {
public:
    explicit Lexer(const std::string& query) : q_(query) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        for (;;) {
            while (i_ < q_.size() && isBlank(q_[i_])) advance();
            if (i_ >= q_.size()) {
                tokens.push_back({TokenKind::End, {}, position_, "the end of the query"});
                return tokens;
            }
            tokens.push_back(next());
        }
    }

private:
    // Moves by one character, not one byte: a two-byte letter raises i_ by 2 and position_ by 1.
    // i_ must be below q_.size() on entry, or position_ would count a character that is not there.
    void advance() {
        ++i_;
        while (i_ < q_.size() && isContinuation(q_[i_])) ++i_;
        ++position_;
    }

    Token single(TokenKind kind) {
        Token t{kind, std::string(1, q_[i_]), position_, "'" + std::string(1, q_[i_]) + "'"};
        advance();
        return t;
    }

    Token next() {
        const char c = q_[i_];
        switch (c) {
        case '*': return single(TokenKind::Star);
        case '.': return single(TokenKind::Dot);
        case ',': return single(TokenKind::Comma);
        case '=': return single(TokenKind::Equals);
        case '(': return single(TokenKind::OpenParen);
        case ')': return single(TokenKind::CloseParen);
        case ';': return single(TokenKind::Semicolon);
        case '[': return bracketed();
        case '\'': return literal();
        default: break;
        }
        if (isNameStart(c)) return word();
        // The character is cut out whole, so a multi-byte one is quoted complete in the message.
        // advance() has already moved position_ past it, hence the minus 1.
        const std::size_t start = i_;
        advance();
        syntaxError(q_, position_ - 1, "unexpected character '" + q_.substr(start, i_ - start) + "'");
    }

    Token word() {
        const std::size_t start = i_;
        const std::size_t position = position_;
        while (i_ < q_.size() && isNamePart(q_[i_])) advance();
        std::string text = q_.substr(start, i_ - start);
        return {TokenKind::Word, text, position, "'" + text + "'"};
    }

    Token bracketed() {
        const std::size_t position = position_;
        advance();
        // Set after the '[' so that the text leaves the brackets out. The first ']' ends the name,
        // so a name cannot contain one; blanks and keywords inside are kept as written.
        const std::size_t start = i_;
        while (i_ < q_.size() && q_[i_] != ']') {
            if (q_[i_] == '[') syntaxError(q_, position_, "'[' inside a bracketed name");
            advance();
        }
        if (i_ >= q_.size()) syntaxError(q_, position, "a bracketed name without its closing ']'");
        std::string text = q_.substr(start, i_ - start);
        if (text.empty()) syntaxError(q_, position, "an empty name '[]'");
        advance();
        return {TokenKind::Bracketed, text, position, "'[" + text + "]'"};
    }

    Token literal() {
        const std::size_t position = position_;
        const std::size_t start = i_;
        advance();
        std::string text;
        for (;;) {
            if (i_ >= q_.size()) syntaxError(q_, position, "a text literal without its closing apostrophe");
            if (q_[i_] == '\'') {
                // An apostrophe closes the literal unless another follows at once. 'it''s' gives
                // the text it's, while '' gives an empty text because nothing follows its second
                // apostrophe.
                advance();
                if (i_ < q_.size() && q_[i_] == '\'') {  // '' stands for one apostrophe
                    text += '\'';
                    advance();
                    continue;
                }
                break;
            }
            const std::size_t from = i_;
            advance();
            text += q_.substr(from, i_ - from);
        }
        // The spelling is cut from the query itself, so it keeps the outer and doubled apostrophes
        // that the text has lost.
        return {TokenKind::String, text, position, q_.substr(start, i_ - start)};
    }

    // Held by reference: the query must outlive the Lexer. The tokens own copies of their text and
    // do not depend on it.
    const std::string& q_;
    std::size_t i_ = 0;
    std::size_t position_ = 1;
};

}  // namespace

std::vector<Token> tokenize(const std::string& query) { return Lexer(query).run(); }

void syntaxError(const std::string& query, std::size_t position, const std::string& reason) {
    raise(ErrorCode::SyntaxError, {query, std::to_string(position), reason});
}

}  // namespace platform::sql
