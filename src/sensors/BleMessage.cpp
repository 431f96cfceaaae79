/*
 * Turns one "~"-separated text into a kind and its parts. A single table gives each kind its text
 * and accepted part counts: the beginning of the message picks the row, and the row then decides
 * whether the split fits. A message that passes therefore has every field its kind needs, so the
 * dispatcher can index the parts without checking sizes again.
 */
#include "sensors/BleMessage.h"

#include <array>

namespace nolvi {

namespace {

// Part counts: exact, or a second accepted count, or any (kinds that read no fields).
constexpr int kAny = -1;
// Never equals a real count, because a split gives at least one part; a row with this value has no
// second form.
constexpr int kNone = 0;

struct KindRule {
    BleMessageKind kind;
    const char* text;
    // Counts the kind's own part too: "ConnectedPeripheral~address" is 2.
    int parts;
    int otherParts;
};

// Rows must stand in the order of the enum, since RuleOf indexes by the enum's value. The size
// must match as well: a missing row would be zero-filled, and its null text would break the prefix
// search.
constexpr std::array<KindRule, 17> kRules{{
    {BleMessageKind::Initialized, "Initialized", kAny, kNone},
    {BleMessageKind::DeInitialized, "DeInitialized", kAny, kNone},
    {BleMessageKind::Error, "Error", kAny, kNone},
    {BleMessageKind::ServiceAdded, "ServiceAdded", 2, kNone},
    {BleMessageKind::StartedAdvertising, "StartedAdvertising", kAny, kNone},
    {BleMessageKind::StoppedAdvertising, "StoppedAdvertising", kAny, kNone},
    // kind, address, name, device type; or kind, address, name, rssi, advertising data, type
    {BleMessageKind::DiscoveredPeripheral, "DiscoveredPeripheral", 4, 6},
    // kind, uuid, major, minor, rssi, signal power, proximity
    {BleMessageKind::DiscoveredBeacon, "DiscoveredBeacon", 7, kNone},
    {BleMessageKind::RetrievedConnectedPeripheral, "RetrievedConnectedPeripheral", 3, kNone},
    {BleMessageKind::PeripheralReceivedWriteData, "PeripheralReceivedWriteData", 3, kNone},
    {BleMessageKind::ConnectedPeripheral, "ConnectedPeripheral", 2, kNone},
    {BleMessageKind::DisconnectedPeripheral, "DisconnectedPeripheral", 2, kNone},
    {BleMessageKind::DiscoveredService, "DiscoveredService", 3, kNone},
    {BleMessageKind::DiscoveredCharacteristic, "DiscoveredCharacteristic", 4, kNone},
    {BleMessageKind::DidWriteCharacteristic, "DidWriteCharacteristic", 2, kNone},
    {BleMessageKind::DidUpdateNotificationStateForCharacteristic,
     "DidUpdateNotificationStateForCharacteristic", 3, kNone},
    {BleMessageKind::DidUpdateValueForCharacteristic, "DidUpdateValueForCharacteristic", 4, kNone},
}};

const KindRule& RuleOf(BleMessageKind kind) {
    return kRules[static_cast<std::size_t>(kind)];
}

}  // namespace

const char* BleMessageKindText(BleMessageKind kind) {
    return RuleOf(kind).text;
}

std::optional<BleMessageKind> BleMessageKindOf(std::string_view text) {
    // A kind whose text begins another kind's text would have to come after the longer one, as the
    // first match wins.
    for (const KindRule& rule : kRules)
        if (text.starts_with(rule.text)) return rule.kind;
    return std::nullopt;
}

// Empty fields keep their place: "a~~b" gives "a", "" and "b", and a trailing "~" adds an empty
// last part.
std::vector<std::string> SplitBleMessage(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find('~', start);
        if (at == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::optional<BleMessage> ParseBleMessage(std::string_view text) {
    const auto kind = BleMessageKindOf(text);
    if (!kind) return std::nullopt;
    const KindRule& rule = RuleOf(*kind);
    if (*kind == BleMessageKind::Error) {
        // The error text is free text: everything after the first "~".
        const std::size_t at = text.find('~');
        if (at == std::string_view::npos) return BleMessage{*kind, {std::string(text)}};
        return BleMessage{*kind,
                          {std::string(text.substr(0, at)), std::string(text.substr(at + 1))}};
    }
    BleMessage message{*kind, SplitBleMessage(text)};
    const int count = static_cast<int>(message.parts.size());
    // A short-form DiscoveredPeripheral whose name holds one "~" splits into 5 parts, which is
    // neither 4 nor 6, so it is refused.
    if (rule.parts != kAny && count != rule.parts && count != rule.otherParts) return std::nullopt;
    return message;
}

}  // namespace nolvi
