/*
 * Runs a fitness machine trainer over BLE. Notifications arrive in Read and become power and
 * cadence, control point answers arrive in Indicate, and SetTrainerSlope and SetTargetPower send
 * commands. Both commands first ask MayCommand, which shares the control state with Indicate,
 * Reset and writeReady. The first command call after a reset only requests control and is itself
 * dropped, so callers have to keep repeating their command. Measurements are ignored until a
 * feature read has completed.
 */
#include "sensors/FtmsTrainer.h"

#include <cstdio>

#include "app/AppLog.h"
#include "platform/Log.h"
#include "sensors/BluetoothLEHardwareInterface.h"
#include "sensors/FtmsProfile.h"
#include "sensors/Profiles.h"
#include "sensors/SensorManager.h"

namespace nolvi {

namespace {

// The bytes 0A FF become "0A-FF"; an empty value gives an empty string.
std::string HexPairs(SensorBytes bytes) {
    std::string out;
    char buf[4];
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += '-';
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

std::string Uuid(const char* id) {
    return profiles::PlatformUUID(id);
}

}  // namespace

std::string FtmsTrainer::ServiceUUID() const {
    return Uuid(ftms::kFitnessMachineService);
}

std::string FtmsTrainer::SubscribeCharacteristic() const {
    return Uuid(ftms::kIndoorBikeData);
}

std::optional<std::string> FtmsTrainer::WriteCharacteristic() const {
    return Uuid(ftms::kControlPoint);
}

// With first set, completion opens Read for measurements; otherwise the value is only logged.
void FtmsTrainer::ReadFeature(bool first) {
    if (!link.read) return;
    link.read(address_, ServiceUUID(), Uuid(ftms::kFeature),
              [this, first, alive = Alive()](const std::string&, SensorBytes value) {
                  // The read can complete after this object is gone, so the token is checked
                  // before any member is used.
                  if (alive.expired()) return;
                  const auto features = ftms::ParseFeature(value);
                  char text[64];
                  std::snprintf(text, sizeof text, "ftms feature %08X",
                                features.machineFeatures.value_or(0));
                  if (!first) {
                      Log::Info(text);
                      return;
                  }
                  // Set whatever the value held: one without machine features logs as 00000000 and
                  // still opens Read.
                  gotFeature = true;
                  if (link.log) link.log("ftms feature read");
                  ResetTimeOuT();
                  Log::Info(text);
              });
}

void FtmsTrainer::Read(SensorBytes bytes) {
    ResetTimeOuT();
    if (!gotFeature) {
        // Every notification before the read completes asks again: a lost read is retried.
        ReadFeature(true);
        return;
    }
    AppLog::Log("FTMS raw data: " + HexPairs(bytes));
    const auto record = ftms::ParseIndoorBikeData(bytes);
    // A short record is reported but not dropped: the fields that were parsed are still used
    // below.
    if (!record.complete) CutShort(name(), bytes);
    if (!record.flags) return;
    // An absent cadence field gives 255 and invalid. A field that is announced but has no value
    // keeps the last cadence and its flag.
    if (!record.hasCadence) {
        _cadence = kNoCadence;
        _invalid = true;
    } else if (record.cadence) {
        _cadence = *record.cadence;
        _invalid = false;
    }
    if (record.power) _power = *record.power;
}

void FtmsTrainer::Indicate(SensorBytes bytes) {
    const auto response = ftms::ParseControlResponse(bytes);
    if (!response) return;
    switch (response->requestOpCode) {
        case ftms::kOpSimulationParameters:
            AppLog::Log("Nolvi: FTMS response to e Indoor Bike Simulation Parameters ");
            break;
        case ftms::kOpStartOrResume:
            state = ControlState::control_accepted;
            break;
        case ftms::kOpRequestControl:
            // A result handled by neither branch leaves the state at control_requested, so the
            // wait in MayCommand ends it.
            if (response->result == ftms::kResultSuccess) {
                ControlRequestTimeStamp = Now();
                // State moves on without waiting for the answer to this start command, so the next
                // target or grade can follow at once.
                WriteControl(ftms::StartOrResume(), nullptr);
                state = ControlState::control_accepted;
            } else if (response->result == ftms::kResultControlNotPermitted) {
                // MayCommand lets commands through in none as well, and control is not requested
                // again until the state returns to init.
                state = ControlState::none;
            }
            break;
        default:
            break;
    }
}

// Keeps gotFeature and the last values, so a reconnected trainer's first notification is parsed
// without another feature read.
void FtmsTrainer::Reset() {
    readReady_ = false;
    writeReady_ = false;
    state = ControlState::init;
}

void FtmsTrainer::writeReady(bool value) {
    // Losing the link (or its control point subscription) loses control on the trainer's side.
    if (!value) state = ControlState::init;
    writeReady_ = value;
}

void FtmsTrainer::WriteControl(const std::vector<std::uint8_t>& bytes,
                               std::function<void(const std::string&)> done) {
    BluetoothLEHardwareInterface::WriteCharacteristic(
        address_, ServiceUUID(), *WriteCharacteristic(), bytes, static_cast<int>(bytes.size()),
        true, std::move(done));
}

// Not a plain query: a call may send the control request or advance the state.
bool FtmsTrainer::MayCommand(bool readFeature) {
    if (!writeReady_) return false;
    // Checked before the state machine, so nothing is requested and no wait is ended while the
    // manager is busy.
    if (SensorManager::instance && SensorManager::instance->busy) return false;
    switch (state) {
        case ControlState::init:
            state = ControlState::control_requested;
            ControlRequestTimeStamp = Now();
            AppLog::Log("FTMS REQUESTING CONTROL");
            WriteControl(ftms::RequestControl(), [](const std::string& characteristic) {
                AppLog::Log("FTMS control response Write Succeeded");
                AppLog::Log("response: " + characteristic);
            });
            if (readFeature) ReadFeature(false);
            return false;
        case ControlState::control_requested:
            // With a request stamped at 100, a call at 105 still waits. One at 105.5 accepts but
            // returns false, so the command after it is the first to go out.
            if (Now() - ControlRequestTimeStamp > kControlAnswerWait)
                state = ControlState::control_accepted;
            return false;
        case ControlState::control_accepted:
        case ControlState::none:
            return true;
        case ControlState::session_start_request:
            return false;
    }
    return false;
}

void FtmsTrainer::SetTrainerSlope(float slopepercentage) {
    if (!MayCommand(true)) return;
    // The completion holds its own copy of link and never touches this object, so it needs no
    // Alive token.
    WriteControl(ftms::SimulationParameters(slopepercentage), [link = link](const std::string&) {
        if (link.log) link.log("FTMS SetIndoorBikeSimulationParameter Write Succeeded");
    });
}

void FtmsTrainer::SetTargetPower(int power) {
    if (!MayCommand(false)) return;
    WriteControl(ftms::TargetPower(power), [link = link](const std::string&) {
        if (link.log) link.log("FTMS set target power Write Succeeded");
    });
}

}  // namespace nolvi
