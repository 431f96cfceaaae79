#pragma once

// One rider's state as the road server reports it over UDP, and one datagram's riders.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nolvi {

namespace CoreCommunicator {

struct RiderData {
    std::int32_t s = 0;  // section number (24 bits)
    double ac = 0;       // acceleration
    double w = 0;        // deltaW
    double l = 0;        // deltaL: position along the section
    double sl = 0;       // velocity
    std::string id;      // short id as decimal text ("417")
    std::int32_t hr = 0;
    std::int32_t cp = 0;  // power, W
    std::int32_t cc = 0;  // cadence, rpm
    double m = 0;         // slope as a fraction (0.05 is 5 %)
    float c = 0;          // climbed
    float tm = 0;         // ride time
    float d = 0;          // ride distance, m
    bool r = false;       // rides the road in reverse
    bool b = false;       // braking
    bool f = false;       // force position
    double aw = 0;        // lean factor
    std::int32_t lap = 0;
    std::int32_t rank = 0;
    bool Inactive = false;

    // One 58-byte record; the caller has checked its size.
    static RiderData FromUdpPacket(std::span<const std::uint8_t> userData);
    // The same into an existing record, reusing its id's storage.
    static void FromUdpPacket(std::span<const std::uint8_t> userData, RiderData& out);
};

struct RidersList {
    std::int64_t t = 0;  // the datagram's timestamp
    std::vector<RiderData> u;
};

}  // namespace CoreCommunicator

}  // namespace nolvi
