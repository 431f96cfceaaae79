#include "link/CoreCommunicator.h"

namespace nolvi::CoreCommunicator {


void ClientBase::StatsStart() {}
void ClientBase::StatsStop() {}
void ClientBase::PacketSent() {}
void ClientBase::IncrementStats() {}
void ClientBase::Awake() {}
void ClientBase::OnDestroy() {}

void WEBSOCKETBase::Connect(const std::string&, int) {}
void WEBSOCKETBase::Disconnect() {}
void WEBSOCKETBase::SendPacket(std::string packet, bool) {
    std::lock_guard lock(sendMutex_);
    packetSendQueue_.push_back(std::move(packet));
}
void WEBSOCKETBase::ClearSendQueue() {
    std::lock_guard lock(sendMutex_);
    packetSendQueue_.clear();
}
std::vector<std::string> WEBSOCKETBase::PendingPackets() const {
    std::lock_guard lock(sendMutex_);
    return {packetSendQueue_.begin(), packetSendQueue_.end()};
}
void WEBSOCKETBase::SendQueuedPackets() {}
void WEBSOCKETBase::ProcessStoredData() {}
void WEBSOCKETBase::HandleTcpPacket(const std::string&) {}
void WEBSOCKETBase::RunFrame() {}
void WEBSOCKETBase::HandleResponsePacket(const std::string&, const std::string&) {}
void WEBSOCKETBase::HandleRequestPacket(const std::string&, const std::string&) {}
double WEBSOCKETBase::FocusTime() const { return -1e9; }
void WEBSOCKETBase::OnDestroy() { ClientBase::OnDestroy(); }
void WEBSOCKETBase::OpenEventHandler() {}
void WEBSOCKETBase::ErrorEventHandler(const std::string&) {}
void WEBSOCKETBase::CloseEventHandler(int) {}
void WEBSOCKETBase::MessageEventHandler(const std::string&) {}

}  // namespace nolvi::CoreCommunicator
