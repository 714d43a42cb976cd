// The toolkit's start-up, said in the program's own words: without a display
// Qt would abort with advice to reinstall. While an object lives, Qt's
// messages are held back; a fatal one ends the program with a clear message
// on standard error and exit status 1. Once the start has succeeded, the held
// warnings go out.
#pragma once

namespace app {

class StartupMessages {
public:
    StartupMessages();
    ~StartupMessages();
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;
};

}  // namespace app
