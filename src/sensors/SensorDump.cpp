/*
 * Ignores whatever drivers report and hands out one shared, initially empty list.
 */
#include "sensors/SensorDump.h"

namespace nolvi {

std::vector<std::string>& SensorDump::dumpList() {
    static std::vector<std::string> list;
    return list;
}

void SensorDump::Add(const std::string&) {}

void SensorDump::WriteDump() {}

}  // namespace nolvi
