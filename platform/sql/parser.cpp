/*
 * A recursive-descent parser that walks the token list with one shared index, at_, and builds a
 * Query. run() fixes the order of the clauses; conditions nest as OR over AND over a single
 * comparison, so AND binds tighter, and a parenthesis leads back to the OR level. A method starts
 * on its first token and leaves at_ just after its last. A mismatch throws through fail(), so no
 * partial Query is returned. No method steps past the End token, which keeps peek() in range.
 */
#include "platform/sql/parser.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/sql/lexer.h"

namespace platform::sql {

namespace {

// Keywords are ASCII; compared by the ASCII rule whatever the locale (in a
// Turkish one 'i' does not upper-case to 'I').
bool sameWord(const std::string& a, const char* keyword) {
    // Only `a` is folded to upper case, so `keyword` must be given in upper case: "select" matches
    // "SELECT", never "select".
    const std::string_view b(keyword);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'a' && x <= 'z' ? static_cast<char>(x - 'a' + 'A') : x) == y;
           });
}

constexpr const char* kKeywords[] = {"SELECT", "FROM", "WHERE", "AND", "OR"};

// Only a bare word can be a keyword, so [From] in brackets still serves as a name.
bool isKeyword(const Token& t) {
    return t.kind == TokenKind::Word &&
           std::any_of(std::begin(kKeywords), std::end(kKeywords), [&](const char* k) { return sameWord(t.text, k); });
}

class Parser {
public:
    // The whole text is tokenized first, so a bad character near the end is reported before a
    // grammar error near the start.
    explicit Parser(const std::string& text) : text_(text), tokens_(tokenize(text)) {}

    Query run() {
        Query q;
        q.text = text_;
        expectKeyword("SELECT");
        q.items = selectList();
        expectKeyword("FROM");
        // The reference points into tokens_, which does not change after construction, so it stays
        // valid while at_ moves on.
        const Token& table = name("a table name");
        q.table = table.text;
        q.tablePosition = table.position;
        if (atKeyword("WHERE")) {
            ++at_;
            q.hasWhere = true;
            q.where = disjunction();
        }
        // One semicolon is accepted, and only at the end: in "SELECT * FROM T;;" the second one
        // fails.
        if (peek().kind == TokenKind::Semicolon) ++at_;
        if (peek().kind != TokenKind::End)
            fail(q.hasWhere ? "expected AND, OR or the end of the query"
                            : "expected WHERE or the end of the query");
        return q;
    }

private:
    const Token& peek() const { return tokens_[at_]; }
    bool atKeyword(const char* k) const { return peek().kind == TokenKind::Word && sameWord(peek().text, k); }

    [[noreturn]] void fail(const std::string& expected) const {
        // Position and spelling come from the current token, so at_ must still be on the offending
        // token when this is called.
        syntaxError(text_, peek().position, expected + ", found " + peek().spelling);
    }

    void expectKeyword(const char* k) {
        if (!atKeyword(k)) fail(std::string("expected ") + k);
        ++at_;
    }

    void expect(TokenKind kind, const char* what) {
        if (peek().kind != kind) fail(std::string("expected ") + what);
        ++at_;
    }

    // A bare name (not a keyword) or a bracketed one.
    const Token& name(const char* what) {
        const Token& t = peek();
        if (!(t.kind == TokenKind::Bracketed || (t.kind == TokenKind::Word && !isKeyword(t))))
            fail(std::string("expected ") + what);
        ++at_;
        return t;
    }

    std::vector<SelectItem> selectList() {
        std::vector<SelectItem> items;
        // A bare star must be the whole list: in "*, a" the comma fails where run() expects FROM.
        // "T.*" goes through selectItem() and may stand beside other items.
        if (peek().kind == TokenKind::Star) {
            ++at_;
            items.push_back({SelectItem::Kind::AllColumns, {}});
            return items;
        }
        // The loop test itself consumes the comma, so another item must follow: "a, FROM" fails at
        // FROM, since a keyword is not a bare name.
        do {
            items.push_back(selectItem());
        } while (peek().kind == TokenKind::Comma && (++at_, true));
        return items;
    }

    SelectItem selectItem() {
        const Token& first = name("'*' or a column name");
        if (peek().kind != TokenKind::Dot) return {SelectItem::Kind::Column, {{}, first.text, first.position}};
        ++at_;
        if (peek().kind == TokenKind::Star) {
            ++at_;
            return {SelectItem::Kind::AllColumns, {first.text, {}, first.position}};
        }
        const Token& second = name("'*' or a column name after '.'");
        return {SelectItem::Kind::Column, {first.text, second.text, first.position}};
    }

    // The nesting sets the precedence: a = '1' OR b = '2' AND c = '3' becomes Or[a, And[b, c]].
    Condition disjunction() { return chain(Condition::Kind::Or, "OR", &Parser::conjunction); }
    Condition conjunction() { return chain(Condition::Kind::And, "AND", &Parser::primary); }

    // operand (KEYWORD operand)*, flattened into one node.
    Condition chain(Condition::Kind kind, const char* keyword, Condition (Parser::*operand)()) {
        Condition first = (this->*operand)();
        // A lone operand is returned without a wrapper, so an And or Or node built here has at
        // least two operands.
        if (!atKeyword(keyword)) return first;
        Condition node;
        node.kind = kind;
        node.operands.push_back(std::move(first));
        while (atKeyword(keyword)) {
            ++at_;
            Condition next = (this->*operand)();
            // An operand of the same kind can only come from parentheses: in a OR (b OR c) the
            // inner node hands over b and c, giving Or[a, b, c].
            if (next.kind == kind) {
                for (Condition& c : next.operands) node.operands.push_back(std::move(c));
            } else {
                node.operands.push_back(std::move(next));
            }
        }
        return node;
    }

    Condition primary() {
        if (peek().kind == TokenKind::OpenParen) {
            ++at_;
            // Parentheses leave no node of their own, only the shape they impose. Each nested pair
            // adds a round of recursion.
            Condition inner = disjunction();
            expect(TokenKind::CloseParen, "')'");
            return inner;
        }
        // column = 'text' or 'text' = column
        Condition c;
        c.kind = Condition::Kind::Equals;
        // Both orders fill the same two fields, so 'x' = a and a = 'x' give the same operands and
        // differ only in the column's position.
        if (peek().kind == TokenKind::String) {
            c.literal = peek().text;
            ++at_;
            expect(TokenKind::Equals, "'='");
            c.column = columnRef("a column name");
        } else {
            // Any token that cannot start a condition ends up here, so the message lists all the
            // permitted starts, not just a column.
            c.column = columnRef("a condition (a column, a text literal or '(')");
            expect(TokenKind::Equals, "'='");
            if (peek().kind != TokenKind::String) fail("expected a text literal in apostrophes");
            c.literal = peek().text;
            ++at_;
        }
        return c;
    }

    ColumnRef columnRef(const char* what) {
        const Token& first = name(what);
        if (peek().kind != TokenKind::Dot) return {{}, first.text, first.position};
        ++at_;
        const Token& second = name("a column name after '.'");
        return {first.text, second.text, first.position};
    }

    const std::string& text_;
    std::vector<Token> tokens_;
    std::size_t at_ = 0;
};

}  // namespace

Query parse(const std::string& text) { return Parser(text).run(); }

}  // namespace platform::sql
