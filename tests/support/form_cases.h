// The main window's behaviour as a table of cases that every view runs: each
// case starts the window in a Wine-style prefix and a temporary folder of its
// own, takes its steps and checks the window after each.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "util/windowing.h"

namespace formcases {

// A box as shown: its style (buttons and icon) and title.
struct Box {
    util::BoxStyle style;
    std::string title;
    bool operator==(const Box&) const = default;
};
void PrintTo(const Box& box, std::ostream* out);

// In texts, "{dir}" stands for the case's temporary folder.
struct Step {
    enum class Do {
        SetPath,  // `text` into the path box
        Browse,   // the dialog picks `text`, or is cancelled when `text` is empty
        Install,  // a click of the install button; boxes answered with `answers`, then OK
    };
    Do action;
    std::string text;
    std::vector<util::BoxAnswer> answers;
    // What the window shows afterwards (the pointer is the default one).
    std::string path;
    bool enabled;
    std::string status;      // panel 2
    std::vector<Box> boxes;  // the boxes this step showed, in order
};

struct Case {
    const char* name;
    // At C:\Parcelon\Parcelon.mdb: nothing (null), a small file that is no
    // database (""), or a copy of that fixture of ../shared/fixtures/parcelon.
    const char* atDefaultPath;
    std::vector<std::string> files;  // under {dir}; a name ending in '/' is a folder
    std::string pathAtStart;
    bool enabledAtStart;
    std::vector<Step> steps;
};

const std::vector<Case>& Cases();
bool NeedsShared(const Case& c);

// A view of the window, driven as a user would drive it.
class FormDriver {
public:
    virtual ~FormDriver() = default;

    // Creates the window, which runs its load handler, and shows it.
    virtual void Start() = 0;
    virtual std::string Path() = 0;
    virtual bool InstallEnabled() = 0;
    virtual std::string StatusLine() = 0;
    virtual bool PointerIsDefault() = 0;

    virtual void SetPath(const std::string& text) = 0;
    // Opens the dialog with the browse button, then picks `file` or, when
    // empty, cancels.
    virtual void Browse(const std::string& file) = 0;
    // Clicks the install button and answers each box with the next answer,
    // OK once they run out; returns the boxes shown.
    virtual std::vector<Box> Install(const std::vector<util::BoxAnswer>& answers) = 0;
};

// Runs `c` on a driver made after the case's files are in place.
void Run(const Case& c, const std::function<std::unique_ptr<FormDriver>()>& makeDriver);

// For INSTANTIATE_TEST_SUITE_P: the case's name.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return info.param.name;
    }
};

}  // namespace formcases
