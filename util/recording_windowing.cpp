/*
 * Appends boxes, pointer changes and status texts to one list, which keeps their order relative to
 * each other, and filters copies out of it by kind.
 */
#include "util/recording_windowing.h"

namespace util {

RecordingWindowing::RecordingWindowing(std::vector<BoxAnswer> script) : script_(script.begin(), script.end()) {}

BoxAnswer RecordingWindowing::MsgBox(const std::string& text, BoxStyle style, const std::string& title) {
    BoxAnswer answer = BoxAnswer::Ok;
    // With a script of just Cancel, the first box returns Cancel; the second finds the script
    // empty and returns Ok.
    if (!script_.empty()) {
        answer = script_.front();
        script_.pop_front();
    }
    // Recorded once the answer is settled, so the entry holds what the caller receives.
    calls_.push_back({WindowingCall::Kind::Box, text, title, style, Pointer::Default, answer});
    return answer;
}

void RecordingWindowing::SetPointer(Pointer pointer) {
    // The box fields are mere fillers here, so look at kind before reading them.
    calls_.push_back({WindowingCall::Kind::Pointer, {}, {}, BoxStyle::OkWarning, pointer, BoxAnswer::Ok});
}

void RecordingWindowing::SetStatusLine(const std::string& text) {
    calls_.push_back({WindowingCall::Kind::StatusLine, text, {}, BoxStyle::OkWarning, Pointer::Default, BoxAnswer::Ok});
}

std::vector<WindowingCall> RecordingWindowing::Boxes() const {
    std::vector<WindowingCall> out;
    for (const auto& call : calls_)
        if (call.kind == WindowingCall::Kind::Box)
            out.push_back(call);
    return out;
}

std::vector<std::string> RecordingWindowing::StatusLines() const {
    std::vector<std::string> out;
    for (const auto& call : calls_)
        if (call.kind == WindowingCall::Kind::StatusLine)
            out.push_back(call.text);
    return out;
}

}  // namespace util
