#include "platform/sql/plan.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "jet/index/text_key.h"
#include "jet/table/table.h"
#include "platform/errors.h"
#include "platform/scan_progress.h"

namespace platform::sql {

namespace {

// The name as the query wrote it ("T.*" for all of T's columns).
std::string written(const ColumnRef& ref) {
    if (ref.qualifier.empty()) return ref.name;
    return ref.qualifier + "." + (ref.name.empty() ? "*" : ref.name);
}

void checkQualifier(const ColumnRef& ref, const jet::TableDef& table) {
    if (!ref.qualifier.empty() && !jet::sameName(ref.qualifier, table.name))
        raise(ErrorCode::UnknownName, {written(ref)});
}

std::size_t positionOf(const jet::ColumnDef* column, const jet::TableDef& table) {
    return static_cast<std::size_t>(column - table.columns.data());
}

std::size_t bindColumn(const ColumnRef& ref, const jet::TableDef& table) {
    checkQualifier(ref, table);
    const jet::ColumnDef* column = table.findColumn(ref.name);
    if (!column) raise(ErrorCode::UnknownName, {written(ref)});
    return positionOf(column, table);
}

BoundCondition bind(const Condition& c, const jet::TableDef& table) {
    BoundCondition b;
    b.kind = c.kind;
    if (c.kind != Condition::Kind::Equals) {
        for (const Condition& operand : c.operands) b.operands.push_back(bind(operand, table));
        return b;
    }
    b.column = bindColumn(c.column, table);
    if (!table.columns[b.column].isTextual())
        raise(ErrorCode::TypeMismatch, {table.name + "." + table.columns[b.column].name});
    b.literal = jet::index::TextMatcher(jet::toUtf16(c.literal));
    return b;
}

// A logical index whose key is exactly this one column, if the table has one
// whose keys we build exactly.
bool singleColumnIndex(const jet::TableDef& table, std::size_t position, std::size_t& logicalIndex) {
    const jet::ColumnDef& column = table.columns[position];
    if (!jet::index::isGeneralLegacy(column)) return false;
    for (std::size_t i = 0; i < table.logicalIndexes.size(); ++i) {
        const std::uint32_t real = table.logicalIndexes[i].realIndex;
        if (real >= table.realIndexes.size()) continue;
        const auto& key = table.realIndexes[real].columns;
        if (key.size() == 1 && key[0].columnNumber == column.number) {
            logicalIndex = i;
            return true;
        }
    }
    return false;
}

// Seeks that answer the condition on their own: an indexed equality, or an OR
// whose every branch is one.
bool seeksFor(const BoundCondition& c, const jet::TableDef& table, std::vector<IndexSeek>& out) {
    switch (c.kind) {
    case Condition::Kind::Equals: {
        std::size_t index = 0;
        if (!singleColumnIndex(table, c.column, index)) return false;
        out.push_back({index, c.literal.text()});
        return true;
    }
    case Condition::Kind::Or:
        return std::all_of(c.operands.begin(), c.operands.end(),
                           [&](const BoundCondition& operand) { return seeksFor(operand, table, out); });
    case Condition::Kind::And: return false;
    }
    return false;
}

// `scratch` holds each text read, so that testing a row allocates nothing.
// `Row` is a StoredRow or a ScannedRow.
template <class Row>
bool matches(const BoundCondition& c, const Row& row, std::u16string& scratch) {
    // Equalities, the usual operands, are tested here rather than a call deeper.
    auto holds = [&](const BoundCondition& operand) {
        return operand.kind == Condition::Kind::Equals ? row.textEquals(operand.column, operand.literal, scratch)
                                                       : matches(operand, row, scratch);
    };
    switch (c.kind) {
    case Condition::Kind::Equals: return holds(c);
    case Condition::Kind::And: return std::all_of(c.operands.begin(), c.operands.end(), holds);
    case Condition::Kind::Or: return std::any_of(c.operands.begin(), c.operands.end(), holds);
    }
    return false;
}

// Whether the condition reads Text columns only: those lie in the row itself,
// so that its rows can be tested on several threads.
bool readsRowsAlone(const BoundCondition& c, const jet::TableDef& table) {
    if (c.kind == Condition::Kind::Equals) return table.columns[c.column].type == jet::ColumnType::Text;
    return std::all_of(c.operands.begin(), c.operands.end(),
                       [&](const BoundCondition& operand) { return readsRowsAlone(operand, table); });
}

// The columns the condition tests, each once, in the order it names them.
void testedColumns(const BoundCondition& c, std::vector<std::size_t>& out) {
    if (c.kind == Condition::Kind::Equals) {
        if (std::find(out.begin(), out.end(), c.column) == out.end()) out.push_back(c.column);
        return;
    }
    for (const BoundCondition& operand : c.operands) testedColumns(operand, out);
}

// The condition against what an earlier scan learned, each distinct value
// tested once: an And or an Or (an equality alone is an Or of one) of
// verdicts by code, one table per column its equalities test (those on one
// column folded into one), and of the operands that are not equalities. A
// row is then tested by looking up its codes, without a call or an
// allocation. Code 0, NULL, never equals.
struct LearnedAnswers {
    struct Verdicts {
        std::size_t slot = 0;  // the column's place among the memo's codes
        std::array<bool, jet::ValueCodes::kMostValues + 1> holds{};
    };
    bool all = false;  // And; else Or
    std::vector<Verdicts> columns;
    std::vector<LearnedAnswers> operands;

    bool of(const std::uint8_t* codes) const {
        if (all) {
            for (const Verdicts& v : columns)
                if (!v.holds[codes[v.slot]]) return false;
            for (const LearnedAnswers& operand : operands)
                if (!operand.of(codes)) return false;
            return true;
        }
        bool any = false;
        for (const Verdicts& v : columns) any |= v.holds[codes[v.slot]];
        if (any) return true;
        for (const LearnedAnswers& operand : operands)
            if (operand.of(codes)) return true;
        return false;
    }
};

// False when the memo cannot answer: a column it did not learn, or a value
// that does not decode (the scan then meets it where a row holds it).
bool learnAnswers(const BoundCondition& c, const jet::ScanMemo& memo, const jet::Table& table, LearnedAnswers& out,
                  std::u16string& scratch);

// The equality's verdicts folded into `out`'s table for its column.
bool learnEquality(const BoundCondition& c, const jet::ScanMemo& memo, const jet::Table& table, LearnedAnswers& out,
                   std::u16string& scratch) {
    const std::size_t slot = memo.slotOf(c.column);
    if (slot == memo.columns().size()) return false;
    auto verdicts = std::find_if(out.columns.begin(), out.columns.end(),
                                 [slot](const LearnedAnswers::Verdicts& v) { return v.slot == slot; });
    const bool fresh = verdicts == out.columns.end();
    if (fresh) {
        out.columns.push_back({slot, {}});
        verdicts = out.columns.end() - 1;
    }
    try {
        for (std::size_t k = 0; k < memo.values(slot).size(); ++k) {
            const bool holds = table.memoTextEquals(memo.values(slot)[k], c.column, c.literal, scratch);
            bool& verdict = verdicts->holds[k + 1];
            verdict = fresh ? holds : (out.all ? verdict && holds : verdict || holds);
        }
    } catch (const jet::Error&) {
        return false;
    }
    return true;
}

bool learnAnswers(const BoundCondition& c, const jet::ScanMemo& memo, const jet::Table& table, LearnedAnswers& out,
                  std::u16string& scratch) {
    if (c.kind == Condition::Kind::Equals) return learnEquality(c, memo, table, out, scratch);
    out.all = c.kind == Condition::Kind::And;
    for (const BoundCondition& operand : c.operands) {
        if (operand.kind == Condition::Kind::Equals) {
            if (!learnEquality(operand, memo, table, out, scratch)) return false;
            continue;
        }
        out.operands.emplace_back();
        if (!learnAnswers(operand, memo, table, out.operands.back(), scratch)) return false;
    }
    return true;
}

// Equalities all or any of which hold (the usual condition, "some slot holds
// the code"): the rows found a byte of their codes at a time.
void equalitiesHold(const LearnedAnswers& answers, const jet::ScanMemo& memo, std::vector<jet::RowId>& rows) {
    std::vector<const bool*> bySlot(memo.columns().size(), nullptr);
    for (const LearnedAnswers::Verdicts& v : answers.columns) bySlot[v.slot] = v.holds.data();
    memo.rowsWhere(bySlot, answers.all, rows);
}

// The rows a scan would find, from what an earlier scan of the table learned
// while nothing could change it; false when there is nothing to answer from.
bool answerFromMemo(const BoundCondition& condition, jet::Table& table, std::vector<jet::RowId>& rows) {
    const std::shared_ptr<const jet::ScanMemo> memo = table.scanMemo();
    LearnedAnswers answers;
    std::u16string scratch;
    if (!memo || !learnAnswers(condition, *memo, table, answers, scratch)) return false;
    if (answers.operands.empty()) {
        equalitiesHold(answers, *memo, rows);
        return true;
    }
    memo->forEachRow([&](jet::RowId id, const std::uint8_t* codes) {
        if (answers.of(codes)) rows.push_back(id);
    });
    return true;
}

// Rows in the order of their ids, the order every query returns. A scan and
// the memo find them mostly in that order already: checked before sorting.
void inIdOrder(std::vector<jet::RowId>& rows) {
    if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
}

// Rows a plain scan visits between two progress reports.
constexpr std::size_t kRowsBetweenReports = 1024;

std::vector<jet::RowId> scanRows(const Plan& plan, jet::Table& table) {
    std::vector<jet::RowId> rows;
    const std::function<void()>& progress = ScanProgress::Hook();
    if (plan.hasCondition && readsRowsAlone(plan.condition, table.def())) {
        // The rows are learned once, each distinct value then tested once;
        // the next query on the same columns is answered from what was learned.
        std::vector<std::size_t> tested;
        testedColumns(plan.condition, tested);
        if (answerFromMemo(plan.condition, table, rows) ||
            (table.learn(tested, jet::Table::ScanThreads::machine(), progress) &&
             answerFromMemo(plan.condition, table, rows))) {
            inIdOrder(rows);
            return rows;
        }
        // Each thread tests with a condition of its own: its matchers remember answers.
        rows = table.select(
            [&plan] {
                return [condition = plan.condition,
                        scratch = std::u16string()](const jet::Table::ScannedRow& row) mutable {
                    return matches(condition, row, scratch);
                };
            },
            jet::Table::ScanThreads::machine(), progress);
    } else {
        jet::Table::Scanner scanner = table.scan();
        jet::RowId id;
        std::u16string scratch;
        for (std::size_t visited = 1; scanner.next(id); ++visited) {
            if (!plan.hasCondition || matches(plan.condition, scanner.row(), scratch)) rows.push_back(id);
            if (progress && visited % kRowsBetweenReports == 0) progress();
        }
    }
    inIdOrder(rows);
    return rows;
}

}  // namespace

Plan makePlan(const Query& query, const jet::TableDef& table) {
    Plan plan;
    for (const SelectItem& item : query.items) {
        if (item.kind == SelectItem::Kind::Column) {
            plan.columns.push_back(bindColumn(item.ref, table));
            continue;
        }
        checkQualifier(item.ref, table);
        for (std::size_t i = 0; i < table.columns.size(); ++i) plan.columns.push_back(i);
    }
    if (query.hasWhere) {
        plan.hasCondition = true;
        plan.condition = bind(query.where, table);
        plan.useSeeks = seeksFor(plan.condition, table, plan.seeks);
        if (!plan.useSeeks) plan.seeks.clear();
    }
    return plan;
}

std::vector<jet::RowId> selectRows(const Plan& plan, jet::Table& table) {
    if (!plan.useSeeks) return scanRows(plan, table);
    std::vector<jet::RowId> rows;
    try {
        for (const IndexSeek& seek : plan.seeks) {
            const std::vector<jet::RowId> found = table.seek(seek.logicalIndex, {jet::Value(seek.key)});
            rows.insert(rows.end(), found.begin(), found.end());
        }
    } catch (const jet::Error& e) {
        // A key we cannot build exactly: the scan compares without keys.
        if (e.kind() != jet::ErrorKind::Unsupported) throw;
        return scanRows(plan, table);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The index found the candidates; the condition has the last word, so a
    // seek never yields a row the scan would not.
    std::u16string scratch;
    std::erase_if(rows, [&](jet::RowId id) { return !matches(plan.condition, table.open(id), scratch); });
    return rows;
}

}  // namespace platform::sql
