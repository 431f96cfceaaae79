#include "link/MobileGateway.h"

#include "platform/Log.h"

namespace nolvi {

void MobileGateway::Awake() { ClaimInstance("Don't try to create multiple instances of MobileGateway!"); }
void MobileGateway::Update() { RunFrame(); }
void MobileGateway::OnDestroy() { WEBSOCKETBase::OnDestroy(); ReleaseInstance(); }
void MobileGateway::HandleResponsePacket(const std::string&, const std::string&) {}
void MobileGateway::HandleRequestPacket(const std::string&, const std::string&) {}

void MobileGateway::Init() {}
void MobileGateway::StopGateWay() {}
void MobileGateway::SendUnRegister() {}
Routine MobileGateway::WaitAndDo(float time, std::function<void()> action) {
    co_await Wait(time);
    if (action) action();
}
void MobileGateway::WaitAndDoCo(float time, std::function<void()> action) {
    if (instance) instance->Invoke("WaitAndDoCo", time, std::move(action));
}
void MobileGateway::StartRide(const std::string&, int, bool, const std::string&, bool, const std::string&) {}
void MobileGateway::EndRide(const std::string&, int, bool, const std::string&) {}
void MobileGateway::SendStartRideWorkout(const Json&, const std::vector<CommandRequest::GraphPoint>&) {}
void MobileGateway::SendEndRideWorkout(const Json&, const std::vector<CommandRequest::GraphPoint>&) {}
void MobileGateway::StopWaitCO() {}
void MobileGateway::SendNav(const std::string&, const std::string&) {}
void MobileGateway::SendCameraChange(int) {}
void MobileGateway::SendGuiElementVisibility(int, bool) {}
void MobileGateway::SendNameTagSetting(int) {}
void MobileGateway::SendUnitSetting(int) {}
void MobileGateway::SetQuality(int) {}
void MobileGateway::SetFeedbackIntensity(int) {}
void MobileGateway::RefreshEquippedGear() {}
void MobileGateway::SendToggleGui(bool) {}
void MobileGateway::SendGuiVisibility(bool) {}
void MobileGateway::SendBackToMenu() {}
void MobileGateway::RequestClientStatus() {}
void MobileGateway::ForceAbortCurrentSession() {}
void MobileGateway::WorkoutChangeERGMode(bool) {}
void MobileGateway::SendChangeIntervalsTargets(bool) {}
void MobileGateway::SendWorkoutSkipCurrentInterval() {}
void MobileGateway::GraphFTPChange(float) {}
void MobileGateway::FTPChange(float) {}
void MobileGateway::UseMobilePower() {}
void MobileGateway::UseMobileCadence() {}
void MobileGateway::UseMobileHR() {}
void MobileGateway::UseMobileTrainer() {}
void MobileGateway::RemoveMobilePower() {}
void MobileGateway::RemoveMobileCadence() {}
void MobileGateway::RemoveMobileHR() {}
void MobileGateway::RemoveMobileTrainer() {}
void MobileGateway::RemoveScreenPower() {}
void MobileGateway::RemoveScreenCadence() {}
void MobileGateway::RemoveScreenHR() {}
void MobileGateway::RemoveScreenTrainer() {}
void MobileGateway::UseScreenPowerSensor(const std::string&) {}
void MobileGateway::UseScreenCadenceSensor(const std::string&) {}
void MobileGateway::UseScreenHRSensor(const std::string&) {}
void MobileGateway::UseScreenTrainerSensor(const std::string&) {}
void MobileGateway::RequestLocalSensorScan(const std::string&) {}
void MobileGateway::SendConnect(const std::string&) {}
void MobileGateway::SendDisconnect(const std::string&) {}
void MobileGateway::SendControlPing(const std::string&) {}
void MobileGateway::SendConsoleCom(const std::string&) {}
void MobileGateway::SendFeedback(const std::string&) {}

}  // namespace nolvi
