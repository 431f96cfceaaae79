/*
 * Translates between the plug-in's text interface and typed values. Calls go in through ParseCall,
 * which looks the method up in a table, checks the argument count and reads the texts into a
 * Command or an error. Events go out through FormatEvent, which joins cleaned fields with "~".
 * ScanHits sits between the radio and those events and turns raw advertisements into one hit per
 * address and service. All of them rely on the same forms, lower-case full UUIDs and upper-case
 * addresses, so plain string comparison is enough.
 */
#include "platform/BleWire.h"

#include "platform/Ascii.h"
#include "platform/Base64.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace nolvi::blewire {

namespace {

constexpr std::string_view kBaseSuffix = "-0000-1000-8000-00805f9b34fb";

// The args count guards the unchecked indexing in ParseCall and Reader, so it must be no smaller
// than the number of arguments the method's case reads.
struct MethodShape {
    std::string_view name;
    Method method;
    std::size_t args;
};

// The plug-in's method table with the number of text arguments of each.
constexpr std::array<MethodShape, 15> kMethods{{
    {"androidBluetoothInitialize", Method::Initialize, 2},
    {"androidBluetoothDeInitialize", Method::DeInitialize, 0},
    {"androidBluetoothEnable", Method::Enable, 1},
    {"androidBluetoothScanForPeripheralsWithServices", Method::Scan, 3},
    {"androidBluetoothStopScan", Method::StopScan, 0},
    {"androidBluetoothConnectToPeripheral", Method::Connect, 1},
    {"androidBluetoothDisconnectPeripheral", Method::Disconnect, 1},
    {"androidReadCharacteristic", Method::Read, 3},
    {"androidWriteCharacteristic", Method::Write, 6},
    {"androidSubscribeCharacteristic", Method::Subscribe, 3},
    {"androidUnsubscribeCharacteristic", Method::Unsubscribe, 3},
    {"androidBluetoothLog", Method::Log, 1},
    {"NolviStartBackground", Method::StartBackground, 20},
    {"NolviStopBackground", Method::StopBackground, 0},
    {"NolviUpdate", Method::Update, 2},
}};

// The service must be written as a full lower-case UUID, because DeviceTag compares it as is with
// a normalised one.
struct TagRow {
    std::string_view service;
    std::string_view tag;
};

// In the order of the registry's scan request.
constexpr std::array<TagRow, 8> kTags{{
    {"347b0001-7635-408b-8918-8ff3949ce592", "elite"},
    {"6e40fec1-b5a3-f393-e0a9-e50e24dcca9e", "tacx"},
    {"e9410200-b434-446b-b5cc-36592fc4c724", "kurtsmart"},
    {"00001826-0000-1000-8000-00805f9b34fb", "ftms"},
    {"00001818-0000-1000-8000-00805f9b34fb", "power"},
    {"e9410100-b434-446b-b5cc-36592fc4c724", "kurtinride"},
    {"0000180d-0000-1000-8000-00805f9b34fb", "hr"},
    {"00001816-0000-1000-8000-00805f9b34fb", "cadence"},
}};

constexpr std::size_t kMaxAddressBytes = 64;
constexpr std::size_t kMaxLogBytes = 1000;

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Outside text in a message: "~" would split it, control characters would break a log line.
std::string Clean(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Without the unsigned type, UTF-8 bytes from 0x80 up would be negative where char is
        // signed, and would be blanked as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '~')
            c = '-';
        else if (u < 0x20 || u == 0x7f)
            c = ' ';
    }
    return out;
}

// Cuts UTF-8 text to at most `max` bytes without splitting a character.
std::string Cut(std::string s, std::size_t max) {
    if (s.size() <= max) return s;
    // s[end] is the first byte to be dropped; while it is a continuation byte, the cut would fall
    // inside a character. With max 4, "abcé" (5 bytes) steps back from 4 to 3 and gives "abc".
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

std::optional<bool> ParseBool(const std::string& s) {
    if (s == "true") return true;
    if (s == "false") return false;
    return std::nullopt;
}

std::optional<int> ParseInt(const std::string& s) {
    int v = 0;
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, v);
    // The whole text must be used up, so "12a", "+5" and " 5" fail, and so does a number too large
    // for int. "-3" passes.
    if (s.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

std::optional<float> ParseFloat(const std::string& s) {
    float v = 0;
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, v, std::chars_format::fixed);
    // The fixed format stops at an exponent, so "1e3" fails for its unread rest. from_chars does
    // accept "inf" and "nan", which is why the finite test is needed.
    if (s.empty() || ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Accepts 1 to 64 visible ASCII characters other than "~", without asking for a particular address
// shape. Upper case matches what FormatEvent and ScanHits produce, so an address taken from a
// message compares equal when it comes back in a call.
std::optional<std::string> ParseAddress(const std::string& s) {
    if (s.empty() || s.size() > kMaxAddressBytes) return std::nullopt;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '~' || u <= 0x20 || u >= 0x7f) return std::nullopt;
    }
    return AsciiUpper(s);
}

// Reads the arguments of one call in order; the first bad one becomes the error.
class Reader {
public:
    // Keeps a view and a reference, not copies, so the method name and the arguments must outlive
    // the reader.
    Reader(std::string_view method, const std::vector<std::string>& args)
        : method_(method), args_(args) {}

    template <typename T, typename F>
    void Read(T& out, std::string_view what, F parse) {
        // Once an error is set, later reads do nothing and leave their targets at the old value. A
        // caller can therefore read all its arguments in a row and test error() once.
        if (!error_.empty()) return;
        const std::string& text = args_[next_++];
        // Tests whether there is a value, not the value itself, so a parsed "false" or 0 is a
        // success. next_ has already moved on, which makes the number in the error text count from
        // 1.
        if (auto v = parse(text))
            out = std::move(*v);
        else
            error_ = std::string(method_) + ": argument " + std::to_string(next_) + " (" +
                     std::string(what) + ") is not valid: \"" + Cut(Clean(text), kMaxNameBytes) +
                     "\"";
    }
    void Bool(bool& out, std::string_view what) { Read(out, what, ParseBool); }
    void Int(int& out, std::string_view what) { Read(out, what, ParseInt); }
    void Uuid(std::string& out, std::string_view what) {
        Read(out, what, [](const std::string& s) { return NormaliseUuid(s); });
    }
    void Address(std::string& out) { Read(out, "address", ParseAddress); }
    const std::string& error() const { return error_; }

private:
    std::string_view method_;
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    std::string error_;
};

// An empty text is a valid empty list, which ScanHits::Start takes as a request for the whole
// table. Otherwise one bad piece rejects the whole list: "180d|1816" gives two full UUIDs, while
// "180d|" fails on the empty piece after the bar.
std::optional<std::vector<std::string>> ParseServiceList(const std::string& s) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = s.find('|', start);
        // For the last piece bar is npos, and substr clamps the huge length to the end of the
        // text.
        auto uuid = NormaliseUuid(std::string_view(s).substr(start, bar - start));
        if (!uuid) return std::nullopt;
        out.push_back(std::move(*uuid));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// Puts "~" before each part, so an empty field still keeps its place and the field count holds.
// Nothing is cleaned here; the caller must pass parts that contain no "~".
template <typename... Parts>
std::string Join(std::string_view kind, const Parts&... parts) {
    std::string out(kind);
    ((out += '~', out += parts), ...);
    return out;
}

}  // namespace

// Takes the 4-digit short form or the 36-character full form, in either case, and refuses other
// lengths. "180D" becomes "0000180d-0000-1000-8000-00805f9b34fb".
std::optional<std::string> NormaliseUuid(std::string_view uuid) {
    if (uuid.size() == 4) {
        if (!std::all_of(uuid.begin(), uuid.end(), IsHex)) return std::nullopt;
        return "0000" + AsciiLower(uuid) + std::string(kBaseSuffix);
    }
    if (uuid.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? uuid[i] != '-' : !IsHex(uuid[i])) return std::nullopt;
    }
    return AsciiLower(uuid);
}

// The returned view points into the constant table, so it stays valid for the whole run. A
// malformed UUID and an unknown service both give no value.
std::optional<std::string_view> DeviceTag(std::string_view service) {
    const auto uuid = NormaliseUuid(service);
    if (!uuid) return std::nullopt;
    for (const auto& row : kTags)
        if (row.service == *uuid) return row.tag;
    return std::nullopt;
}

// Built once, on the first call, in table order; the reference stays valid afterwards.
const std::vector<std::string>& ScannedServices() {
    static const std::vector<std::string> services = [] {
        std::vector<std::string> v;
        for (const auto& row : kTags) v.emplace_back(row.service);
        return v;
    }();
    return services;
}

Parsed ParseCall(const std::string& method, const std::vector<std::string>& args) {
    const auto shape = std::find_if(kMethods.begin(), kMethods.end(),
                                    [&](const MethodShape& s) { return s.name == method; });
    if (shape == kMethods.end())
        return {std::nullopt, "unknown method \"" + Cut(Clean(method), kMaxNameBytes) + "\""};
    // This check must come before any reading: Reader::Read and the Log case index the arguments
    // without testing the range.
    if (args.size() != shape->args)
        return {std::nullopt, method + ": takes " + std::to_string(shape->args) +
                                  " arguments, got " + std::to_string(args.size())};

    Command c;
    c.method = shape->method;
    Reader r(method, args);
    switch (c.method) {
        case Method::Initialize:
            r.Bool(c.asCentral, "asCentral");
            r.Bool(c.asPeripheral, "asPeripheral");
            break;
        case Method::Enable:
            r.Bool(c.enable, "enable");
            break;
        case Method::Scan:
            r.Read(c.services, "service UUIDs", ParseServiceList);
            r.Bool(c.rssiOnly, "rssiOnly");
            r.Int(c.recordType, "recordType");
            break;
        case Method::Connect:
        case Method::Disconnect:
            r.Address(c.address);
            break;
        case Method::Read:
        case Method::Subscribe:
        case Method::Unsubscribe:
            r.Address(c.address);
            r.Uuid(c.service, "service");
            r.Uuid(c.characteristic, "characteristic");
            break;
        case Method::Write: {
            r.Address(c.address);
            r.Uuid(c.service, "service");
            r.Uuid(c.characteristic, "characteristic");
            r.Read(c.data, "base64 data", DecodeBase64);
            int length = 0;
            r.Int(length, "length");
            r.Bool(c.withResponse, "withResponse");
            // Needed before the length test. With bad base64 and length 4, data is still empty,
            // and the caller would be told that 4 does not fit 0 bytes instead of which argument
            // was wrong.
            if (!r.error().empty()) break;
            // The length says how much of the data to write; more than there is is a caller's
            // fault.
            if (length < 0 || static_cast<std::size_t>(length) > c.data.size())
                return {std::nullopt, method + ": length " + std::to_string(length) +
                                          " does not fit " + std::to_string(c.data.size()) +
                                          " bytes of data"};
            // Five bytes of data with length 3 keep the first three; length 0 leaves an empty
            // write.
            c.data.resize(static_cast<std::size_t>(length));
            break;
        }
        case Method::Log:
            // Log text is cleaned and cut rather than refused, so this case cannot fail.
            c.text = Cut(Clean(args[0]), kMaxLogBytes);
            break;
        case Method::Update:
            r.Read(c.slope, "slope", ParseFloat);
            r.Int(c.targetPower, "targetPower");
            break;
        // Only the argument count is checked for these methods; the Command carries nothing but
        // the method.
        case Method::DeInitialize:
        case Method::StopScan:
        case Method::StartBackground:
        case Method::StopBackground:
            break;
    }
    if (!r.error().empty()) return {std::nullopt, r.error()};
    return {std::move(c), {}};
}

// Picks the message by the event's type; a new event type without its own operator() here does not
// compile. Texts that may come from outside pass through Clean, while base64 needs none, as its
// alphabet has no "~".
std::string FormatEvent(const Event& event) {
    struct Visitor {
        std::string operator()(const Initialized&) const { return "Initialized"; }
        std::string operator()(const DeInitialized&) const { return "DeInitialized"; }
        std::string operator()(const Error& e) const { return Join("Error", Clean(e.text)); }
        std::string operator()(const DiscoveredPeripheral& e) const {
            return Join("DiscoveredPeripheral", Addr(e.address), Cut(Clean(e.name), kMaxNameBytes),
                        Clean(e.tag));
        }
        std::string operator()(const ConnectedPeripheral& e) const {
            return Join("ConnectedPeripheral", Addr(e.address));
        }
        std::string operator()(const DiscoveredService& e) const {
            return Join("DiscoveredService", Addr(e.address), Uuid(e.service));
        }
        std::string operator()(const DiscoveredCharacteristic& e) const {
            return Join("DiscoveredCharacteristic", Addr(e.address), Uuid(e.service),
                        Uuid(e.characteristic));
        }
        std::string operator()(const NotificationState& e) const {
            return Join("DidUpdateNotificationStateForCharacteristic", Addr(e.address),
                        Uuid(e.characteristic));
        }
        std::string operator()(const ValueUpdate& e) const {
            return Join("DidUpdateValueForCharacteristic", Addr(e.address), Uuid(e.characteristic),
                        EncodeBase64(e.value));
        }
        std::string operator()(const DidWrite& e) const {
            return Join("DidWriteCharacteristic", Uuid(e.characteristic));
        }
        std::string operator()(const DisconnectedPeripheral& e) const {
            return Join("DisconnectedPeripheral", Addr(e.address));
        }

        static std::string Addr(const std::string& a) { return AsciiUpper(Clean(a)); }
        // UUIDs of the radio are well formed; one that is not still never splits the message.
        static std::string Uuid(const std::string& u) {
            auto full = NormaliseUuid(u);
            return full ? *full : AsciiLower(Clean(u));
        }
    };
    return std::visit(Visitor{}, event);
}

// Seen compares these entries as they are, so they must already be normalised, as ParseServiceList
// leaves them. Clearing the reported pairs lets a new scan report devices that an earlier one had
// already found.
void ScanHits::Start(std::vector<std::string> services) {
    wanted_ = services.empty() ? ScannedServices() : std::move(services);
    reported_.clear();
}

// Returns the hits that are new in this scan, in the order of the wanted services and not of the
// advertisement. A device advertising both power and cadence gives two hits the first time and
// none when the same advertisement repeats.
std::vector<DiscoveredPeripheral> ScanHits::Seen(const std::string& address,
                                                 const std::string& name,
                                                 const std::vector<std::string>& advertised) {
    std::vector<std::string> normal;
    // An advertised UUID that cannot be normalised is skipped and does not spoil the others.
    for (const auto& a : advertised)
        if (auto u = NormaliseUuid(a)) normal.push_back(std::move(*u));
    std::vector<DiscoveredPeripheral> hits;
    const std::string addr = AsciiUpper(address);
    for (const auto& service : wanted_) {
        if (std::find(normal.begin(), normal.end(), service) == normal.end()) continue;
        const auto tag = DeviceTag(service);
        // emplace tells whether the pair was new, so testing and remembering are one step. The tag
        // is tested first, so a wanted service without a tag is neither reported nor remembered.
        if (!tag || !reported_.emplace(addr, service).second) continue;
        hits.push_back({addr, name, std::string(*tag)});
    }
    return hits;
}

}  // namespace nolvi::blewire
