// Windows: the system's own text for an error code, as UTF-8.
#pragma once
#ifdef _WIN32

#include <string>

namespace jet::os {

// Without the trailing full stop and line break, so that it ends a sentence.
std::string systemMessage(unsigned long err);

}  // namespace jet::os

#endif  // _WIN32
