#pragma once

#include <string>
#include <vector>

namespace nolvi {

// Debug hooks of the drivers. They keep and write nothing, so drivers may describe every value
// they parse at no cost.
class SensorDump {
public:
    static std::vector<std::string>& dumpList();
    static void Add(const std::string& s);
    static void WriteDump();
};

}  // namespace nolvi
