#include "link/MobileGateway.h"

#include "backend/APIManager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/HttpExchange.h"
#include "platform/Log.h"
#include "platform/Record.h"

namespace nolvi {

namespace {

// The envelope of "gateway": where the cloud gateway of this rider listens.
struct GatewayAddress {
    std::string ip;
    int tcp_port = 0;
    int ws_port = 0;
    NOLVI_RECORD(GatewayAddress, ip, tcp_port, ws_port);
};
struct GatewayReply {
    int status = 0;
    GatewayAddress data;
    NOLVI_RECORD(GatewayReply, status, data);
};

}  // namespace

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

namespace {

std::shared_ptr<LoginManager::UserInfo> User() {
    auto* login = LoginManager::instance;
    return login ? login->loggedInUserInfo : nullptr;
}

std::string DeviceId() {
    const auto& device = Engine::Get().GetPlatform().device;
    return device ? device->UniqueId() : "";
}

}  // namespace

std::string MobileGateway::CameraChangeFrame(int cameraType) {
    const auto user = User();
    if (!user) return {};
    return CommandFrame("camera_change", Engine::Get().GetClock().UtcSeconds(),
                        {{"uuid", user->uuid},
                         {"token", user->token},
                         {"controlID", DeviceId()},
                         {"camera_type", cameraType}});
}

std::string MobileGateway::MessageFrame(const std::string& message, int type) {
    const auto user = User();
    if (!user) return {};
    return CommandFrame(
        "message", Engine::Get().GetClock().UtcSeconds(),
        {{"message", message}, {"type", type}, {"uuid", user->uuid}, {"token", user->token}});
}

std::string MobileGateway::ConsoleComFrame(const std::string& command) {
    const auto user = User();
    if (!user) return {};
    return CommandFrame("exe_console", Engine::Get().GetClock().UtcSeconds(),
                        {{"uuid", user->uuid},
                         {"token", user->token},
                         {"controlID", DeviceId()},
                         {"command", command}});
}

void MobileGateway::SendConsoleCom(const std::string& command) {
    const std::string frame = ConsoleComFrame(command);
    if (frame.empty()) {
        Log::Warning("MobileGateway: no session for a console command");
        return;
    }
    Send(frame);
}

void MobileGateway::SendNav(const std::string& command, const std::string& param) {
    Send(CommandFrame("nav_info", GetEngine().GetClock().UtcSeconds(),
                      {{"command", command}, {"param", param}}));
}

void MobileGateway::RemoveMobileCadence() {
    Log::Info("MobileGateway: Remove mobile app cadence sensor");
    sendQueue.push_back(CommandFrame("set_remote_sensor", GetEngine().GetClock().UtcSeconds(),
                                     {{"message", "nocadence"}}));
}

void MobileGateway::QueueRequest(const std::string& request, const std::string& message) {
    sendQueue.push_back(
        CommandFrame(request, GetEngine().GetClock().UtcSeconds(), {{"message", message}}));
}

void MobileGateway::UseMobilePower() {
    QueueRequest("set_remote_sensor", "power");
}
void MobileGateway::UseMobileCadence() {
    QueueRequest("set_remote_sensor", "cadence");
}
void MobileGateway::UseMobileHR() {
    QueueRequest("set_remote_sensor", "hr");
}
void MobileGateway::UseMobileTrainer() {
    QueueRequest("set_remote_sensor", "trainer");
}
void MobileGateway::RemoveMobilePower() {
    QueueRequest("set_remote_sensor", "nopower");
}
void MobileGateway::RemoveMobileHR() {
    QueueRequest("set_remote_sensor", "nohr");
}
void MobileGateway::RemoveMobileTrainer() {
    QueueRequest("set_remote_sensor", "notrainer");
}
void MobileGateway::RemoveScreenPower() {
    QueueRequest("set_remote_sensor", "noscreenpower");
}
void MobileGateway::RemoveScreenCadence() {
    QueueRequest("set_remote_sensor", "noscreencadence");
}
void MobileGateway::RemoveScreenHR() {
    QueueRequest("set_remote_sensor", "noscreenhr");
}
void MobileGateway::RemoveScreenTrainer() {
    QueueRequest("set_remote_sensor", "noscreentrainer");
}
void MobileGateway::UseScreenPowerSensor(const std::string& name) {
    QueueRequest("use_screen_power_sensor", name);
}
void MobileGateway::UseScreenCadenceSensor(const std::string& name) {
    QueueRequest("use_screen_cadence_sensor", name);
}
void MobileGateway::UseScreenHRSensor(const std::string& name) {
    QueueRequest("use_screen_hr_sensor", name);
}
void MobileGateway::UseScreenTrainerSensor(const std::string& name) {
    QueueRequest("use_screen_trainer_sensor", name);
}

void MobileGateway::Init() {
    if (onInit) return;
    auto* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    if (!user) {
        Log::Warning("MobileGateway: no session to register");
        return;
    }
    onInit = true;
    sendQueue.clear();
    sendQueue.push_back(CommandFrame(
        "gateway_register", GetEngine().GetClock().UtcSeconds(),
        {{"uuid", user->uuid}, {"token", user->token}, {"controlID", nullptr}, {"type", 0}}));
    Log::Info("MobileGateway:SendRegister");
    std::optional<std::string> base;
    if (auto* api = APIManager::instance) base = api->CurrentAPI();
    if (!base) {
        Log::Warning("MobileGateway: no server to ask for the gateway");
        return;
    }
    StartCoroutine(FetchAddress(*base + "gateway", user->uuid, user->token), "GatewayAddress");
}

Routine MobileGateway::FetchAddress(std::string url, std::string uuid, std::string token) {
    HttpRequest request;
    request.url = std::move(url);
    request.headers = {{"uuid", std::move(uuid)}, {"token", std::move(token)}};
    request.timeoutSeconds = 5;
    auto exchange = HttpExchange(GetEngine().GetPlatform().http, std::move(request));
    const HttpResponse response = co_await exchange;
    if (!response.Ok()) {
        Log::Warning(
            "MobileGateway: no gateway address: " +
            (response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error));
        co_return;
    }
    GatewayReply reply;
    std::string why;
    if (!TryParseRecord(response.body, reply, &why) ||
        (reply.status != 200 && reply.status != 201) || reply.data.ip.empty() ||
        reply.data.tcp_port <= 0 || reply.data.tcp_port > 65535) {
        Log::Warning("MobileGateway: no gateway address in the reply" +
                     (why.empty() ? std::string() : ": " + why));
        co_return;
    }
    ip = reply.data.ip;
    port = reply.data.tcp_port;
    Log::Info("MobileGateway: gateway at " + ip + ":" + std::to_string(port));
}

void MobileGateway::SendUnRegister() {
    auto* login = LoginManager::instance;
    const auto user = login ? login->loggedInUserInfo : nullptr;
    if (!user) return;
    Log::Info("MobileGateway:SendUnRegister");
    const auto& device = GetEngine().GetPlatform().device;
    sendQueue.push_back(CommandFrame("gateway_unregister", GetEngine().GetClock().UtcSeconds(),
                                     {{"uuid", user->uuid},
                                      {"token", user->token},
                                      {"controlID", device ? device->UniqueId() : ""}}));
}

void MobileGateway::Disconnect() {
    Log::Info("MobileGateway:Disconnect");
    connected_ = false;
    Log::Info("MobileGateway:Disconnect completed");
}

void MobileGateway::StopGateWay() {
    Log::Info("stop gategway");
    Disconnect();
    onInit = false;
    StopCoroutine("GatewayAddress");
}

Routine MobileGateway::WaitAndDo(float time, std::function<void()> action) {
    co_await Wait(time);
    if (action) action();
}

void MobileGateway::WaitAndDoCo(float time, std::function<void()> action) {
    if (!instance) {
        Log::Warning("MobileGateway: no gateway object to run a delayed action on");
        return;
    }
    instance->Invoke("WaitAndDoCo", time, std::move(action));
}

void MobileGateway::Send(const std::string& frame) {
    if (sendSeam) sendSeam(frame);
    // Frames go to the connected Screen App only; Screen Apps become connected through the
    // gateway registry, and until one is, there is nobody to tell.
}

}  // namespace nolvi
