// What `jet4 journal` does with the journal beside a database: tells what
// it holds, and, for a refused one only, sets it aside or applies it.
#pragma once

#include <filesystem>

#include "jet/pager/journal_survey.h"

namespace jet {

// Under a reader's lock; changes nothing. Throws Error as Database::open
// does (a journal that this user cannot read included).
JournalSurvey surveyJournal(const std::filesystem::path& database);

// Under a writer's lock, for a refused journal whose page 0 and length are
// the database's (else Error(Usage), changing nothing).
// Renames the journal beside the database, never over another file; returns
// its new name. The database is then used as it stands.
std::filesystem::path setJournalAside(const std::filesystem::path& database);
// Copies the database beside itself, then restores the journal's originals
// over whatever the pages hold now, cuts the file to its length before the
// change and removes the journal; returns the copy's name.
std::filesystem::path applyJournal(const std::filesystem::path& database);

}  // namespace jet
