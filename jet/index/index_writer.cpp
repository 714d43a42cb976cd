/*
 * Plans what one row change does to the indexes of its table. For each real index a TreeEditor
 * works on the pages it gets through `fetch`, and collect gathers the resulting images and page
 * lists into one IndexChanges. Inserts and updates run in two passes: all the indexes concerned
 * are checked before the first is edited, and the editors live through both passes. Deletes check
 * no constraints and need one pass. A failure leaves as an exception, so the caller never receives
 * half a plan.
 */
#include "jet/index/index_writer.h"

#include <algorithm>
#include <string>

#include "jet/base/error.h"
#include "jet/index/index_rules.h"
#include "jet/index/key_encoding.h"
#include "jet/index/tree_editor.h"

namespace jet::index {
namespace {

// "(Service, Carrier)": the index's columns, for messages.
std::string keyColumnNames(const TableDef& table, std::size_t real) {
    std::string text = "(";
    const RealIndexDef& index = table.realIndexes[real];
    for (std::size_t i = 0; i < index.columns.size(); ++i)
        text += (i ? ", " : "") + table.columns[columnPosition(table, index.columns[i].columnNumber)].name;
    return text + ")";
}

// Runs one index's part of a check or change: its errors name the table and the index.
template <class Step>
void onIndex(const TableDef& table, std::size_t real, Step step) {
    try {
        step();
    } catch (Error& e) {
        // The error is caught by reference and changed in place, so the bare throw passes on the
        // same object with the place added. Exceptions that are not an Error go through without
        // it.
        e.locate(ErrorContext{}.withTable(table.name).withIndex(table.realIndexName(real)));
        throw;
    }
}

// The key a row has in a real index, or nothing when ignore-nulls leaves it out.
std::optional<Bytes> rowKey(const TableDef& table, std::size_t real, const std::vector<Value>& row) {
    // Tested first, so the values of a row that is left out are never encoded.
    if (!hasEntry(table, real, row)) return std::nullopt;
    return encodeRowKey(table, table.realIndexes[real], row);
}

bool sameKeyValues(const TableDef& table, std::size_t real, const std::vector<Value>& a, const std::vector<Value>& b) {
    for (const IndexColumn& ic : table.realIndexes[real].columns) {
        const std::size_t pos = columnPosition(table, ic.columnNumber);
        // A value missing from either row counts as a difference. That costs at most an extra
        // check, since planUpdate compares the encoded keys before it edits.
        if (pos >= a.size() || pos >= b.size() || !(a[pos] == b[pos])) return false;
    }
    return true;
}

TreeEditor editorFor(const TableDef& table, std::size_t real, const PageFetch& fetch, const AllocatePage& allocate) {
    return TreeEditor(fetch, table.realIndexes[real].rootPage, table.tdefPage, allocate);
}

// `editor` reads the index's pages (and keeps them for the change that follows).
void checkIndex(const TableDef& table, std::size_t real, const std::vector<Value>& row, std::optional<RowId> self,
                TreeEditor& editor) {
    // With Numbered, an auto-number that is still null is treated like any other null, so numbers
    // must be assigned before the row gets here. Passing `self` on keeps a row being updated from
    // colliding with its own entry.
    const std::optional<KeyViolation> broken = checkRowKey(
        table, real, row, AutoNumbers::Numbered, [&](const Bytes& key) { return editor.findEqualKey(key, self).has_value(); });
    if (!broken) return;
    if (broken->rule == KeyViolation::Rule::NullInRequired)
        throw Error(ErrorKind::Constraint,
                    "the index does not allow a null in its columns " + keyColumnNames(table, real));
    throw Error(ErrorKind::Constraint, "the row would duplicate a value of this unique index " + keyColumnNames(table, real));
}

void collect(IndexChanges& changes, std::size_t real, const TreeEditor& editor, std::uint32_t distinctAdded) {
    std::map<std::uint32_t, Bytes> images = editor.images();
    // An editor without images changed nothing, so its index gets no IndexUpdate.
    if (images.empty()) return;
    // The merge moves images across without copying them. A page number already in `changes` would
    // keep its earlier image, so this counts on no two indexes sharing a page.
    changes.pages.merge(images);
    changes.indexes.push_back(IndexUpdate{real, editor.allocated(), editor.freed(), distinctAdded});
}

}  // namespace

void checkRowConstraints(const TableDef& table, const std::vector<Value>& row, std::optional<RowId> self,
                         const PageFetch& fetch) {
    for (std::size_t real = 0; real < table.realIndexes.size(); ++real) {
        onIndex(table, real, [&] {
            // No allocator is needed, as this editor is only asked to look up keys.
            TreeEditor editor = editorFor(table, real, fetch, {});
            checkIndex(table, real, row, self, editor);
        });
    }
}

IndexChanges planInsert(const TableDef& table, const std::vector<Value>& row, RowId id, const PageFetch& fetch,
                        const AllocatePage& allocate) {
    std::vector<TreeEditor> editors;
    for (std::size_t real = 0; real < table.realIndexes.size(); ++real) {
        // An editor is added even for an index that will get no entry, so that the position in
        // `editors` stays equal to `real` for the second pass.
        editors.push_back(editorFor(table, real, fetch, allocate));
        onIndex(table, real, [&] { checkIndex(table, real, row, std::nullopt, editors.back()); });
    }
    IndexChanges changes;
    for (std::size_t real = 0; real < table.realIndexes.size(); ++real) {
        onIndex(table, real, [&] {
            const std::optional<Bytes> key = rowKey(table, real, row);
            // This leaves only the lambda; the loop goes on with the next index.
            if (!key) return;
            TreeEditor& editor = editors[real];
            // A key already present (with any row) does not count as a new distinct key.
            const std::uint32_t distinct = editor.findEqualKey(*key) ? 0 : 1;
            // Has to follow the lookup above, which would otherwise find the key just inserted and
            // never count it as new.
            editor.insert(*key, id);
            collect(changes, real, editor, distinct);
        });
    }
    return changes;
}

IndexChanges planUpdate(const TableDef& table, const std::vector<Value>& oldRow, const std::vector<Value>& newRow,
                        RowId id, const PageFetch& fetch, const AllocatePage& allocate) {
    IndexChanges changes;
    std::vector<std::size_t> touched;
    // An index whose key values stay equal is left out of the check as well as the edit, so its
    // pages are not read.
    for (std::size_t real = 0; real < table.realIndexes.size(); ++real)
        if (!sameKeyValues(table, real, oldRow, newRow)) touched.push_back(real);
    std::vector<TreeEditor> editors;
    for (std::size_t real : touched) {
        editors.push_back(editorFor(table, real, fetch, allocate));
        onIndex(table, real, [&] { checkIndex(table, real, newRow, id, editors.back()); });
    }
    for (std::size_t k = 0; k < touched.size(); ++k) {
        const std::size_t real = touched[k];
        onIndex(table, real, [&] {
            const std::optional<Bytes> oldKey = rowKey(table, real, oldRow);
            const std::optional<Bytes> newKey = rowKey(table, real, newRow);
            // Different values can still give the same key bytes, such as text that differs only
            // in case, and then the stored entry is already right. Two absent keys compare equal
            // as well.
            if (oldKey == newKey) return;
            // Editors are numbered by place in `touched`, not by real index: if indexes 0 and 2
            // are touched, index 2 uses editors[1].
            TreeEditor& editor = editors[k];
            // Either key may be absent in an ignore-nulls index. Changing its only key column from
            // null to 5 inserts without removing, and the reverse removes without inserting.
            if (oldKey) editor.remove(*oldKey, id);
            if (newKey) editor.insert(*newKey, id);
            collect(changes, real, editor, 0);
        });
    }
    return changes;
}

IndexChanges planDelete(const TableDef& table, const std::vector<Value>& row, RowId id, const PageFetch& fetch) {
    IndexChanges changes;
    for (std::size_t real = 0; real < table.realIndexes.size(); ++real) {
        onIndex(table, real, [&] {
            const std::optional<Bytes> key = rowKey(table, real, row);
            if (!key) return;
            // The editor gets an empty allocator because a delete has none to offer, so removing
            // an entry must never ask for a new page.
            TreeEditor editor = editorFor(table, real, fetch, {});
            editor.remove(*key, id);
            collect(changes, real, editor, 0);
        });
    }
    return changes;
}

}  // namespace jet::index
