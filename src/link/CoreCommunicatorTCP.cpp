#include "link/CoreCommunicatorTCP.h"

namespace nolvi::CoreCommunicator {

bool UsersInfoPacket::Read(const std::string&, UsersInfoPacket&) {
    return false;
}

void TCP::GetSegmentsTimes() {}
void TCP::SendChat(const std::string&) {}
void TCP::RequestUsersInfo(const std::string&, const std::string&,
                           const std::vector<std::string>&) {}
void TCP::TurnAround(const std::string&, const std::string&) {}
void TCP::StopClient(bool, bool) {}
void TCP::RequestSpawnBot(const std::string&, const std::string&, const std::string&) {}
void TCP::RequestMapUsers(const std::string&, const std::string&) {}
void TCP::SpawnLocalUser(const std::string&, const std::string&, const std::string&, int, bool) {}
void TCP::GetCountdown() {}
void TCP::ApplyReceivedUsersInfo() {}
void TCP::OnEnable() {}
void TCP::OnDisable() {}
void TCP::Update() {
    RunFrame();
}
void TCP::OnDisconnect() {
    receivedUsersInfo.clear();
}
void TCP::HandleResponsePacket(const std::string&, const std::string&) {}
void TCP::HandleRequestPacket(const std::string&, const std::string&) {}
void TCP::SpectateLocalUser(const std::string&, std::uint16_t, const std::string&) {}
void TCP::HandleStopClientPacket(const std::string&) {}

}  // namespace nolvi::CoreCommunicator
