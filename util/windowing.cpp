/*
 * Keeps one program-wide pointer to the toolkit in use; it is not owned, so the toolkit must
 * outlive its installation.
 */
#include "util/windowing.h"

#include <stdexcept>

namespace util {

namespace {
Windowing* current = nullptr;
}

Windowing& Toolkit() {
    if (!current)
        throw std::logic_error("no windowing toolkit installed");
    return *current;
}

void SetToolkit(Windowing* toolkit) { current = toolkit; }

// Nested scopes must end in reverse order.
ScopedToolkit::ScopedToolkit(Windowing& toolkit) : previous_(current) { current = &toolkit; }

ScopedToolkit::~ScopedToolkit() { current = previous_; }

}  // namespace util
