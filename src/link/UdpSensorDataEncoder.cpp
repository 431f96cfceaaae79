/*
 * Builds outgoing datagrams in fixed layouts: a 64-bit millisecond timestamp and a type byte,
 * followed for sensor data by the short id, the sensor type and the value. The overloads without a
 * time take it from NolviUtils and pass it to those that accept a Unix second, so a given second
 * yields repeatable bytes. Nothing is kept between calls.
 */
#include "link/UdpSensorDataEncoder.h"

#include <algorithm>

#include "app/NolviUtils.h"

namespace nolvi {

namespace {

template <std::size_t N>
void PutLe(std::uint8_t* out, std::uint64_t value) {
    // Shifting takes the bytes from the value, not from memory, so the host's order does not
    // matter: 0x1234 with N = 2 gives 34 12. Bits above N bytes are dropped.
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, UdpSensorDataEncoder::HEADER_LEN> UdpSensorDataEncoder::MakeHeader(
    bool isFake, std::int64_t unixSeconds) {
    std::array<std::uint8_t, HEADER_LEN> out{};
    PutLe<8>(out.data(), static_cast<std::uint64_t>(TimestampMillis(unixSeconds)));
    out[8] = isFake ? FAKE_SENSOR_PACKET_TYPE : SENSOR_PACKET_TYPE;
    return out;
}

std::array<std::uint8_t, UdpSensorDataEncoder::HEADER_LEN> UdpSensorDataEncoder::MakeHeader(
    bool isFake) {
    return MakeHeader(isFake, NolviUtils::GetTimestamp());
}

std::array<std::uint8_t, UdpSensorDataEncoder::PAYLOAD_LEN> UdpSensorDataEncoder::MakePayload(
    std::uint8_t sensorType, int value, std::uint16_t shortId) {
    std::array<std::uint8_t, PAYLOAD_LEN> out{};
    PutLe<2>(out.data(), shortId);
    out[2] = sensorType;
    // The field starts at an odd offset, which byte-wise writing allows; 300 becomes 2C 01.
    PutLe<2>(out.data() + 3, FieldValue(value));
    return out;
}

std::vector<std::uint8_t> UdpSensorDataEncoder::EncodeSensorData(std::uint8_t sensorType, int value,
                                                                 std::uint16_t shortId, bool isFake,
                                                                 std::int64_t unixSeconds) {
    const auto header = MakeHeader(isFake, unixSeconds);
    const auto payload = MakePayload(sensorType, value, shortId);
    std::vector<std::uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> UdpSensorDataEncoder::EncodeSensorData(std::uint8_t sensorType, int value,
                                                                 std::uint16_t shortId,
                                                                 bool isFake) {
    return EncodeSensorData(sensorType, value, shortId, isFake, NolviUtils::GetTimestamp());
}

std::uint16_t UdpSensorDataEncoder::FieldValue(int value) {
    // The clamp must come before the cast: 70000 becomes 65535, where the cast alone would leave
    // 4464.
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

std::vector<std::uint8_t> UdpSensorDataEncoder::GetKeepAlivePacket() {
    std::vector<std::uint8_t> out(HEADER_LEN);
    PutLe<8>(out.data(), static_cast<std::uint64_t>(TimestampMillis(NolviUtils::GetTimestamp())));
    out[8] = KEEP_ALIVE_PACKET_TYPE;
    return out;
}

}  // namespace nolvi
