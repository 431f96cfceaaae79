#include "link/MobileGateway.h"

#include "platform/Engine.h"

namespace nolvi {

void MobileGateway::Awake() {
    ClaimInstance("Don't try to create multiple instances of MobileGateway!");
}

void MobileGateway::OnDestroy() {
    ReleaseInstance();
}

std::string MobileGateway::CommandFrame(const std::string& request, std::int64_t timestamp,
                                        const nlohmann::ordered_json& payload) {
    const nlohmann::ordered_json frame = {
        {"type", "request"}, {"request", request}, {"timestamp", timestamp}, {"payload", payload}};
    // Texts from outside (a server name) may not be UTF-8; a frame is still made.
    return frame.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "|||";
}

void MobileGateway::SendNav(const std::string& command, const std::string& param) {
    Send(CommandFrame("nav_info", GetEngine().GetClock().UtcSeconds(),
                      {{"command", command}, {"param", param}}));
}

void MobileGateway::Send(const std::string& frame) {
    if (sendSeam) sendSeam(frame);
    // Frames go to the connected Screen App only; Screen Apps become connected through the
    // gateway registry, and until one is, there is nobody to tell.
}

}  // namespace nolvi
