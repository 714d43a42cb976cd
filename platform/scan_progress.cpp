/*
 * Keeps a per-thread chain of nested hooks, the innermost one current.
 */
#include "platform/scan_progress.h"

#include <utility>

namespace platform {

namespace {

const std::function<void()> kNone;
thread_local const std::function<void()>* current = &kNone;

}  // namespace

// `current` points into this object, so scopes must end in reverse order, on their own thread.
ScanProgress::ScanProgress(std::function<void()> hook) : hook_(std::move(hook)), outer_(current) { current = &hook_; }

ScanProgress::~ScanProgress() { current = outer_; }

const std::function<void()>& ScanProgress::Hook() { return *current; }

}  // namespace platform
