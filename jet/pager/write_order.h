// When the pages an operation changed go out: in which order, and whether at
// once or together with those of the operations that follow.
#pragma once

#include <cstdint>

namespace jet {

// When a changed page goes out, within its batch. No longer a promise about
// crashes: the rollback journal (docs/journal.md) undoes a change cut off
// anywhere, in any write order, and nothing tests the raw file against the
// order. It is the order a writer without a journal would need, kept as the
// batch's sort. Principle: what is referenced is written before what refers
// to it, so that a crash between two writes would leave at worst
// unreferenced pages or rows (space), never a pointer to garbage:
//  1. Unreferenced: pages new to the file (their whole content) first, then
//     new rows nothing points to yet (long-value rows), and the global page
//     map, which may name new bitmap pages of its own and must call the new
//     pages in use before any map lists them.
//  2. Definition: the table definition. It carries the auto-number counter,
//     which must be raised before a row that uses the number can be seen, or
//     the next insert after a crash would hand the number out again; its
//     other counters are statistics readers do not trust (a crash after this
//     leaves them one high, as Access itself lets them drift).
//  3. Maps: usage maps that list the new pages (a new data page holding the
//     row becomes visible here).
//  4. MovedRow: the new home of a moved row (flagged so scans skip it).
//  5. Rows: the page whose write makes the new or changed row visible.
//  6. Index: index pages. A crash before them leaves the row readable by a
//     scan but missing from an index, less harmful than an entry that points
//     at a row that is not there.
//  7. Release: old homes of moved rows, marked deleted once nothing points there.
// Each page is written once, whole. What a crash can then leave: pages the
// global map calls in use that nothing lists (space only), counters one high,
// and, between the row's page and the last index page, indexes of the table
// written that lack the new entry, hold a half-made split, or have a usage
// map listing a page the tree does not use yet (jet4 check reports these;
// a repair rebuilds the index). Rows themselves are never left half written.
enum class WritePhase : std::uint8_t { Unreferenced, Definition, Maps, MovedRow, Rows, Index, Release };

// Now: the operation's pages are in the file when it returns. Hold: they may
// wait in the pager for the operations that follow (a query's rows updated
// one after another), to go out together with theirs; Pager::writeHeld (or a
// later operation that does not hold) writes them.
enum class Commit : std::uint8_t { Now, Hold };

}  // namespace jet
