#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The text side of a desktop BLE radio: plug-in method calls parsed into plain commands, and
// radio events formatted into the "~" messages the receiver reads. No radio here, so the whole
// mapping can be tested without one.
namespace nolvi::blewire {

enum class Method {
    Initialize,
    DeInitialize,
    Enable,
    Scan,
    StopScan,
    Connect,
    Disconnect,
    Read,
    Write,
    Subscribe,
    Unsubscribe,
    Log,
    StartBackground,
    StopBackground,
    Update,
};

// One parsed call. Only the members of its method are set. Addresses are upper-cased; UUIDs
// are lower-case 128-bit texts.
struct Command {
    Method method = Method::Initialize;
    bool asCentral = false;             // Initialize
    bool asPeripheral = false;          // Initialize
    bool enable = false;                // Enable
    std::vector<std::string> services;  // Scan; empty: every service
    bool rssiOnly = false;              // Scan
    int recordType = 0;                 // Scan
    std::string address;                // Connect, Disconnect, Read, Write, Subscribe, Unsubscribe
    std::string service;                // Read, Write, Subscribe, Unsubscribe
    std::string characteristic;         // Read, Write, Subscribe, Unsubscribe
    std::vector<std::uint8_t> data;     // Write
    bool withResponse = false;          // Write
    std::string text;                   // Log
    float slope = 0;                    // Update
    int targetPower = 0;                // Update
};

// A command, or the reason the call was refused (names the method and the argument).
struct Parsed {
    std::optional<Command> command;
    std::string error;
};

Parsed ParseCall(const std::string& method, const std::vector<std::string>& args);

// A 16-bit id ("2a37") or a 128-bit text in any case, as lower-case 128-bit text; no value for
// anything else.
std::optional<std::string> NormaliseUuid(std::string_view uuid);

// The device-type tag of a scanned service ("hr", "power", ...); no value for a service the
// registry does not scan.
std::optional<std::string_view> DeviceTag(std::string_view service);

// The scanned services in the order of the registry's scan, lower-case 128-bit.
const std::vector<std::string>& ScannedServices();

// Radio events, as plain records.
struct Initialized {};
struct DeInitialized {};
struct Error {
    std::string text;
};
struct DiscoveredPeripheral {
    std::string address;
    std::string name;
    std::string tag;
};
struct ConnectedPeripheral {
    std::string address;
};
struct DiscoveredService {
    std::string address;
    std::string service;
};
struct DiscoveredCharacteristic {
    std::string address;
    std::string service;
    std::string characteristic;
};
struct NotificationState {
    std::string address;
    std::string characteristic;
};
struct ValueUpdate {
    std::string address;
    std::string characteristic;
    std::vector<std::uint8_t> value;
};
struct DidWrite {
    std::string characteristic;
};
struct DisconnectedPeripheral {
    std::string address;
};

using Event = std::variant<Initialized, DeInitialized, Error, DiscoveredPeripheral,
                           ConnectedPeripheral, DiscoveredService, DiscoveredCharacteristic,
                           NotificationState, ValueUpdate, DidWrite, DisconnectedPeripheral>;

// The message text of an event: addresses upper-case, UUIDs lower-case 128-bit, values base64.
// Names and error texts come from outside: "~" and control characters are replaced and names
// are cut to kMaxNameBytes (at a character boundary).
std::string FormatEvent(const Event& event);

inline constexpr std::size_t kMaxNameBytes = 64;
inline constexpr std::string_view kNotEnabled = "Bluetooth LE Not Enabled";

// The hits of one scan: one per (device, advertised scanned service), each reported once.
class ScanHits {
public:
    // Starts a scan for these services (lower-case 128-bit; empty: every scanned service).
    void Start(std::vector<std::string> services);
    // The hits not yet reported for a device seen advertising these services (any UUID form).
    std::vector<DiscoveredPeripheral> Seen(const std::string& address, const std::string& name,
                                           const std::vector<std::string>& advertised);

private:
    std::vector<std::string> wanted_;
    std::set<std::pair<std::string, std::string>> reported_;
};

}  // namespace nolvi::blewire
