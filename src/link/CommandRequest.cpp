#include "link/CommandRequest.h"

#include "platform/Record.h"

namespace nolvi {

std::string_view CommandRequest::Name(Commands) { return {}; }
std::optional<CommandRequest::Commands> CommandRequest::Parse(std::string_view) { return std::nullopt; }
std::optional<CommandRequest::Commands> CommandRequest::ParseIgnoreCase(std::string_view) { return std::nullopt; }
std::string CommandRequest::Prepare() const { return {}; }
std::string CommandRequest::ShowString() const { return {}; }

std::string CommandRequest::TCP::StopClient(bool, bool) { return {}; }
std::string CommandRequest::TCP::TurnAround(const std::string&, const std::string&) { return {}; }
std::string CommandRequest::TCP::Chat(const std::string&, const std::string&) { return {}; }
std::string CommandRequest::TCP::UsersInfo(const std::string&, const std::string&, const std::vector<std::string>&) { return {}; }
std::string CommandRequest::TCP::Ping() { return {}; }
std::string CommandRequest::TCP::SpectateUser(const std::string&, const std::string&, const std::string&) { return {}; }
std::string CommandRequest::TCP::GetSegmentsTimes() { return {}; }
std::string CommandRequest::TCP::GatewayRegister() { return {}; }
std::string CommandRequest::TCP::GatewayUnregister() { return {}; }
std::string CommandRequest::TCP::CameraChange(int) { return {}; }
std::string CommandRequest::TCP::SkipCurrentInterval() { return {}; }
std::string CommandRequest::TCP::ChangeIntervalsTargets(bool) { return {}; }
std::string CommandRequest::TCP::GuiElementVisibility(int, bool) { return {}; }
std::string CommandRequest::TCP::GuiVisibility(bool) { return {}; }
std::string CommandRequest::TCP::RequestChangeGraphFTPVal(float) { return {}; }
std::string CommandRequest::TCP::RequestChangeFTPVal(float) { return {}; }
std::string CommandRequest::TCP::RequestChangeERGMode(bool) { return {}; }
std::string CommandRequest::TCP::SendSummaryDetails(const APIDef::SummaryRideInfo&) { return {}; }
std::string CommandRequest::TCP::SendBackToMenu() { return {}; }
std::string CommandRequest::TCP::RequestClientStatus() { return {}; }
std::string CommandRequest::TCP::SendStartRideWorkout(const Json&, const std::vector<GraphPoint>&) { return {}; }
std::string CommandRequest::TCP::SendEndRideWorkout(const Json&, const std::vector<GraphPoint>&) { return {}; }
std::string CommandRequest::TCP::RequestStartRide(const std::string&, int, bool, const std::string&, bool, const std::string&) { return {}; }
std::string CommandRequest::TCP::RequestEndRide(const std::string&, int, bool, const std::string&) { return {}; }
std::string CommandRequest::TCP::RequestAddRemoteSensor(const std::string&) { return {}; }
std::string CommandRequest::TCP::SendLogs(const std::string&) { return {}; }
std::string CommandRequest::TCP::SetQuality(int) { return {}; }
std::string CommandRequest::TCP::SetFeedBackIntensity(int) { return {}; }
std::string CommandRequest::TCP::SetNameTag(int) { return {}; }
std::string CommandRequest::TCP::SetUnits(int) { return {}; }
std::string CommandRequest::TCP::SendConnect(const std::string&) { return {}; }
std::string CommandRequest::TCP::SendDisconnect(const std::string&) { return {}; }
std::string CommandRequest::TCP::SendControlPing(const std::string&) { return {}; }
std::string CommandRequest::TCP::SendNav(const std::string&, const std::string&) { return {}; }
std::string CommandRequest::TCP::SendConsoleCom(const std::string&) { return {}; }
std::string CommandRequest::TCP::RefreshGears() { return {}; }
std::string CommandRequest::TCP::RequestUseScreenPowerSensor(const std::string&) { return {}; }
std::string CommandRequest::TCP::RequestUseScreenCadenceSensor(const std::string&) { return {}; }
std::string CommandRequest::TCP::RequestUseScreenHRSensor(const std::string&) { return {}; }
std::string CommandRequest::TCP::RequestUseScreenTrainerSensor(const std::string&) { return {}; }
std::string CommandRequest::TCP::RequestLocalSensorScan(const std::string&) { return {}; }

}  // namespace nolvi
