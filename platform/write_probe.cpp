#include "platform/write_probe.h"

#include "jet/table/file_probe.h"

namespace platform {

std::string WriteObstacle(const std::string& path) { return jet::probeForWriting(path).reason; }

}  // namespace platform
