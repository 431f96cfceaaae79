#include "link/MobileTCP.h"

#include <charconv>
#include <stdexcept>

#include "backend/LoginManager.h"
#include "link/CommandRequest.h"
#include "platform/Engine.h"

namespace nolvi {

namespace {

// The whole text must be a port: digits only (no sign or spaces), within 1..65535.
int ParsePort(const std::string& text) {
    int port = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, port);
    if (error != std::errc() || end != last || port < 1 || port > 65535)
        throw std::invalid_argument("road tcpPort is not a port number: \"" + text + "\"");
    return port;
}

}  // namespace

void MobileTCP::ConnectToRoad(const APIDef::RoadInfo& road) {
    // Checked first: a bad port leaves the link as it was.
    const int port = ParsePort(road.tcpPort);
    if (!CoreCommunicator::UsableHost(road.ip))
        throw std::invalid_argument("road ip is not a usable host: \"" + road.ip + "\"");
    ClearSendQueue();
    Spectate();
    Connect(road.ip, port);
}

void MobileTCP::Spectate() {
    std::string token;
    std::string uuid;
    if (LoginManager* login = LoginManager::instance; login && login->loggedInUserInfo) {
        token = login->loggedInUserInfo->token;
        uuid = login->loggedInUserInfo->uuid;
    }
    std::string device;
    if (const auto& id = GetEngine().GetPlatform().device) device = id->UniqueId();
    SendPacket(CommandRequest::TCP::SpectateUser(token, uuid, device));
}

}  // namespace nolvi
