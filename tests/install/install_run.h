// Runs the installation with the recording toolkit and keeps what it showed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "util/recording_windowing.h"

namespace unitsupport {

struct Outcome {
    bool result = false;
    std::vector<util::WindowingCall> boxes;
    std::vector<std::string> status;
    std::size_t calls = 0;  // of every kind: boxes, status texts, pointer changes
};

// InstallService with the built-in service, the confirmation answered as given.
Outcome Install(const std::filesystem::path& file, util::BoxAnswer confirmation = util::BoxAnswer::Ok);

// The StatusLine texts of a successful Master step over `columns` columns.
std::vector<std::string> MasterProgress(int columns);

// The text ReportError shows for a headline and a description.
std::string ErrorBoxText(const std::string& headline, const std::string& description);

}  // namespace unitsupport
