// A windowing implementation for tests: records every call in order and
// answers boxes from a script.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "util/windowing.h"

namespace util {

struct WindowingCall {
    enum class Kind { Box, Pointer, StatusLine };
    Kind kind;
    std::string text;   // box text or status text
    std::string title;  // boxes only
    BoxStyle style = BoxStyle::OkWarning;
    Pointer pointer = Pointer::Default;
    BoxAnswer answer = BoxAnswer::Ok;  // what the box was answered with
};

class RecordingWindowing : public Windowing {
public:
    // Each box takes the next scripted answer; once the script is used up,
    // boxes are answered OK (the only button of the warning and information boxes).
    explicit RecordingWindowing(std::vector<BoxAnswer> script = {});

    BoxAnswer MsgBox(const std::string& text, BoxStyle style, const std::string& title) override;
    void SetPointer(Pointer pointer) override;
    void SetStatusLine(const std::string& text) override;

    const std::vector<WindowingCall>& Calls() const { return calls_; }
    std::vector<WindowingCall> Boxes() const;
    std::vector<std::string> StatusLines() const;

private:
    std::deque<BoxAnswer> script_;
    std::vector<WindowingCall> calls_;
};

}  // namespace util
