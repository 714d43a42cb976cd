/*
 * Joins program and version with a blank, then appends the fixed notice; the text already ends in
 * a line feed, so callers need add none.
 */
#include "util/terminal/version_text.h"

namespace util::terminal {

std::string versionText(std::string_view program, std::string_view version) {
    std::string text(program);
    text += ' ';
    text += version;
    text += "\nCopyright (C) the add-dhl-docs contributors\n"
            "License: MIT\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n";
    return text;
}

}  // namespace util::terminal
