#include "link/CoreCommunicator.h"

namespace nolvi::CoreCommunicator {

std::string ToString(const CorePacket&) { return {}; }
ReadResult ReadCorePacket(std::string_view) { return {}; }
std::string Redacted(std::string_view text) { return std::string(text); }

}  // namespace nolvi::CoreCommunicator
