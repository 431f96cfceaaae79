#include "link/CoreCommunicatorUDP.h"

namespace nolvi::CoreCommunicator {

UDP::~UDP() = default;
void UDP::Init(const std::string&, int) {}
void UDP::Close() {}
void UDP::SendSensorValue(std::uint8_t, std::uint16_t, std::uint16_t, bool) {}
void UDP::SendUdpPing() {}
void UDP::KeepAlive() {}
std::vector<std::vector<std::uint8_t>> UDP::PendingDatagrams() const {
    return {};
}
std::size_t UDP::ReceivedCount() const {
    return 0;
}
void UDP::RunFrame() {}
void UDP::OnEnable() {}
void UDP::OnDisable() {}
void UDP::Update() {}
void UDP::OnDestroy() {
    ClientBase::OnDestroy();
}
void UDP::LocalUserSpectated() {}
void UDP::OnReceive(const std::uint8_t*, std::size_t) {}
void UDP::HandOver() {}
void UDP::SendOne() {}

}  // namespace nolvi::CoreCommunicator
