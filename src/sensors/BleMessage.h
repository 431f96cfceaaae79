#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nolvi {

// The kinds of message the BLE plug-in sends, in the order a message's beginning is matched
// against them ("Initialized" before "DeInitialized", which does not start with it).
enum class BleMessageKind {
    Initialized,
    DeInitialized,
    Error,
    ServiceAdded,
    StartedAdvertising,
    StoppedAdvertising,
    DiscoveredPeripheral,
    DiscoveredBeacon,
    RetrievedConnectedPeripheral,
    PeripheralReceivedWriteData,
    ConnectedPeripheral,
    DisconnectedPeripheral,
    DiscoveredService,
    DiscoveredCharacteristic,
    DidWriteCharacteristic,
    DidUpdateNotificationStateForCharacteristic,
    DidUpdateValueForCharacteristic,
};

// The kind's text as it begins a message.
const char* BleMessageKindText(BleMessageKind kind);

// One message split at "~": parts[0] is the kind's part as it arrived.
struct BleMessage {
    BleMessageKind kind;
    std::vector<std::string> parts;
};

// The first kind, in the matching order, that the text starts with; none for an unknown one.
std::optional<BleMessageKind> BleMessageKindOf(std::string_view text);

// Splits and matches a message. No value when no kind matches, or when the parts do not fit
// the kind: a kind with fields takes exactly its number of parts ("DiscoveredPeripheral" 4 or
// 6), since a "~" inside an advertised name would otherwise shift every field after it. Kinds
// without fields take any parts. An "Error" keeps its text whole, "~" included, as parts[1].
std::optional<BleMessage> ParseBleMessage(std::string_view text);

// Splits at every "~" (an empty text is one empty part).
std::vector<std::string> SplitBleMessage(std::string_view text);

}  // namespace nolvi
