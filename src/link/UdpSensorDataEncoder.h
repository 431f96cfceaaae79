#pragma once

// The datagrams the phone sends to the road server: sensor values (14 bytes) and keep-alives
// (9 bytes). Numbers are little-endian on the wire whatever the host.

#include <array>
#include <cstdint>
#include <vector>

namespace nolvi {

class UdpSensorDataEncoder {
public:
    static constexpr int HEADER_LEN = 9;
    static constexpr int PAYLOAD_LEN = 5;
    static constexpr int ENCODED_DATA_LEN = 14;
    static constexpr std::uint8_t SENSOR_PACKET_TYPE = 2;
    static constexpr std::uint8_t FAKE_SENSOR_PACKET_TYPE = 4;
    static constexpr std::uint8_t KEEP_ALIVE_PACKET_TYPE = 5;
    enum HEADER_FIELDS { timestamp = 8, type = 1 };
    enum PAYLOAD_FIELDS { shortId = 2, sensorType = 1, value = 2 };

    // ANT+ device types of the values.
    static constexpr std::uint8_t kPower = 11;
    static constexpr std::uint8_t kCadence = 122;
    static constexpr std::uint8_t kHeartRate = 120;

    static std::vector<std::uint8_t> EncodeSensorData(std::uint8_t sensorType, int value,
                                                      std::uint16_t shortId, bool isFake);
    // The same at a given Unix second.
    static std::vector<std::uint8_t> EncodeSensorData(std::uint8_t sensorType, int value,
                                                      std::uint16_t shortId, bool isFake,
                                                      std::int64_t unixSeconds);
    static std::array<std::uint8_t, HEADER_LEN> MakeHeader(bool isFake);
    static std::array<std::uint8_t, HEADER_LEN> MakeHeader(bool isFake, std::int64_t unixSeconds);
    static std::array<std::uint8_t, PAYLOAD_LEN> MakePayload(std::uint8_t sensorType, int value,
                                                             std::uint16_t shortId);
    static std::vector<std::uint8_t> GetKeepAlivePacket();

    // A value as its unsigned 16-bit field holds it: below 0 is 0 (back-pedalling, a zero
    // offset) and above the top is the top, never wrapped (-3 W would read 65533 W).
    static std::uint16_t FieldValue(int value);

    // Milliseconds of the whole Unix second: the seconds are widened before the product, so it
    // cannot overflow.
    static std::int64_t TimestampMillis(std::int64_t unixSeconds) { return unixSeconds * 1000; }
};

}  // namespace nolvi
