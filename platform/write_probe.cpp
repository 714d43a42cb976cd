/*
 * Passes each question to the engine's file probes and returns only the reason text.
 */
#include "platform/write_probe.h"

#include "jet/table/file_probe.h"

namespace platform {

std::string WriteObstacle(const std::string& path) { return jet::probeForWriting(path).reason; }

std::string ReadObstacle(const std::string& path) { return jet::probeForReading(path).reason; }

}  // namespace platform
