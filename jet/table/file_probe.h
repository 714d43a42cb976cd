// A look at a database file before a program asks to change it: that it is
// there, is a Jet 4 database by its first page, and may be written by this
// user, journal included. Nothing is opened as a database, so a journal
// beside the file is neither rolled back nor read, and no lock is taken.
#pragma once

#include <string>

namespace jet {

enum class ProbeFinding {
    Writable,     // as far as a look can tell (readable, for probeForReading): the open decides the rest
    Missing,      // no file of that name (or no folder on the way)
    NotAFile,     // a folder or another kind of entry
    Unreadable,   // this user may not look into its folder, or read it
    NotJet4,      // another format, or not a database at all
    Damaged,      // a Jet 4 header on a file of an impossible length
    NotWritable,  // this user may not write it, or not make its journal
};

struct Probe {
    ProbeFinding finding = ProbeFinding::Writable;
    // What was found and what to do, in plain words, naming the file or the
    // folder; empty when Writable.
    std::string reason;
};

// `path` as a connection names it (a drive-letter path is found as the open
// would find it); messages name it as given.
Probe probeForWriting(const std::string& path);
// The same look without the rights to write: for a program that only reads.
Probe probeForReading(const std::string& path);

}  // namespace jet
