/*
 * Calls arrive as a method name with string arguments, and ParseCall turns them into a typed
 * Command or an error text. Events travel the other way, where FormatEvent joins their fields with
 * "~". Both directions normalise addresses to upper case and UUIDs to lower-case 128-bit form, so
 * later code can compare plain strings. ScanHits sits between the two, deciding which advertised
 * services become discovery events and keeping state from one Start to the next. The table-driven
 * tests cover accepted calls, refused calls and the exact event texts.
 */
#include "platform/Base64.h"
#include "platform/BleWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nolvi::blewire {
namespace {

// This is 180D written out in full: a 16-bit id fills the second half of the first group, and the
// rest is the fixed Bluetooth base UUID.
constexpr const char* kHrm = "0000180d-0000-1000-8000-00805f9b34fb";
constexpr const char* k2a37 = "00002a37-0000-1000-8000-00805f9b34fb";
// This UUID is not built on the Bluetooth base, so it has no short form and calls must spell it
// out.
constexpr const char* kTacx = "6e40fec1-b5a3-f393-e0a9-e50e24dcca9e";

// The checks are EXPECTs because a fatal ASSERT cannot be used in a function that returns a value.
// After a failed parse an empty Command is returned, so the test goes on and reports its remaining
// mismatches.
Command Ok(const std::string& method, const std::vector<std::string>& args) {
    Parsed p = ParseCall(method, args);
    EXPECT_TRUE(p.command) << method << ": " << p.error;
    EXPECT_TRUE(p.error.empty());
    return p.command ? *p.command : Command{};
}

TEST(BleWireTest, ParsesEveryMethod) {
    Command c = Ok("androidBluetoothInitialize", {"true", "false"});
    EXPECT_EQ(c.method, Method::Initialize);
    EXPECT_TRUE(c.asCentral);
    EXPECT_FALSE(c.asPeripheral);

    EXPECT_EQ(Ok("androidBluetoothDeInitialize", {}).method, Method::DeInitialize);
    c = Ok("androidBluetoothEnable", {"true"});
    EXPECT_EQ(c.method, Method::Enable);
    EXPECT_TRUE(c.enable);

    // Short and full UUIDs in any case, joined by "|", come out lower-case 128-bit.
    c = Ok("androidBluetoothScanForPeripheralsWithServices",
           {"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E|180D|00001816-0000-1000-8000-00805F9B34FB",
            "false", "0"});
    EXPECT_EQ(c.method, Method::Scan);
    // The result keeps the order of the call, and 180D is expanded to the long form.
    EXPECT_EQ(c.services,
              (std::vector<std::string>{kTacx, kHrm, "00001816-0000-1000-8000-00805f9b34fb"}));
    EXPECT_FALSE(c.rssiOnly);
    EXPECT_EQ(c.recordType, 0);
    // An empty string means an empty service list, not a list holding one empty UUID. The record
    // type may be negative.
    EXPECT_TRUE(
        Ok("androidBluetoothScanForPeripheralsWithServices", {"", "true", "-1"}).services.empty());

    EXPECT_EQ(Ok("androidBluetoothStopScan", {}).method, Method::StopScan);
    c = Ok("androidBluetoothConnectToPeripheral", {"aa:bb:cc:dd:ee:0f"});
    EXPECT_EQ(c.method, Method::Connect);
    // The address comes out in upper case, the opposite of the UUIDs.
    EXPECT_EQ(c.address, "AA:BB:CC:DD:EE:0F");
    c = Ok("androidBluetoothDisconnectPeripheral", {"AA:BB:CC:DD:EE:0F"});
    EXPECT_EQ(c.method, Method::Disconnect);
    EXPECT_EQ(c.address, "AA:BB:CC:DD:EE:0F");

    // These three calls take the same address, service and characteristic arguments, so one loop
    // checks that only the method differs.
    for (const auto& [name, method] :
         {std::pair{"androidReadCharacteristic", Method::Read},
          std::pair{"androidSubscribeCharacteristic", Method::Subscribe},
          std::pair{"androidUnsubscribeCharacteristic", Method::Unsubscribe}}) {
        c = Ok(name, {"aa:bb:cc:dd:ee:ff", "180D", "2A37"});
        EXPECT_EQ(c.method, method) << name;
        EXPECT_EQ(c.address, "AA:BB:CC:DD:EE:FF") << name;
        EXPECT_EQ(c.service, kHrm) << name;
        EXPECT_EQ(c.characteristic, k2a37) << name;
    }

    // The length says how many of the decoded bytes go out.
    c = Ok("androidWriteCharacteristic",
           {"AA:BB:CC:DD:EE:FF", kTacx, "6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E", "pAUEAAs=", "3",
            "true"});
    EXPECT_EQ(c.method, Method::Write);
    // The text decodes to five bytes, A4 05 04 00 0B, and the length 3 keeps the first three.
    EXPECT_EQ(c.data, (std::vector<std::uint8_t>{0xA4, 0x05, 0x04}));
    EXPECT_TRUE(c.withResponse);
    EXPECT_EQ(c.characteristic, "6e40fec2-b5a3-f393-e0a9-e50e24dcca9e");
    // No data with length 0 is a valid write. The address "A" also passes, so the parser does not
    // insist on the six-pair form.
    EXPECT_TRUE(
        Ok("androidWriteCharacteristic", {"A", "1818", "2A66", "", "0", "false"}).data.empty());

    c = Ok("androidBluetoothLog", {"connect\x01~ok"});
    EXPECT_EQ(c.method, Method::Log);
    // The control character becomes a space and the tilde a hyphen, which keeps the log text on
    // one line and free of separators.
    EXPECT_EQ(c.text, "connect -ok");

    // Twenty arguments are required, and twenty strings of "x" are accepted.
    EXPECT_EQ(Ok("NolviStartBackground", std::vector<std::string>(20, "x")).method,
              Method::StartBackground);
    EXPECT_EQ(Ok("NolviStopBackground", {}).method, Method::StopBackground);
    c = Ok("NolviUpdate", {"-2.5", "180"});
    EXPECT_EQ(c.method, Method::Update);
    EXPECT_FLOAT_EQ(c.slope, -2.5f);
    EXPECT_EQ(c.targetPower, 180);
}

// Each refused call names the method and what is wrong with it.
TEST(BleWireTest, RefusesBadCalls) {
    struct Row {
        std::string method;
        std::vector<std::string> args;
        // Matching a part keeps the table independent of the full wording, while the argument
        // number and name are still pinned.
        std::string error;  // a part of the error text
    };
    const std::string w = "androidWriteCharacteristic";
    const std::string a = "AA:BB:CC:DD:EE:FF";
    // Many rows are near misses. Booleans are case-sensitive, a trailing "|" leaves an empty UUID,
    // and 99999999999 is beyond 32 bits. "AB==" and "AAB=" have the right length, but their last
    // letter sets bits that belong to no byte. "AAAA" decodes to three bytes, so length 3 is the
    // largest allowed and both 4 and -1 are refused. "1,5" shows that a decimal comma is no number
    // here.
    const Row rows[] = {
        {"androidBluetoothFly", {}, "unknown method \"androidBluetoothFly\""},
        {"androidBluetoothInitialize", {"true"}, "takes 2 arguments, got 1"},
        {"androidBluetoothStopScan", {"x"}, "takes 0 arguments, got 1"},
        {w, {a, "1818", "2A66", "AAA="}, "takes 6 arguments, got 4"},
        {"NolviStartBackground", std::vector<std::string>(19, ""), "takes 20 arguments, got 19"},
        {"androidBluetoothInitialize", {"True", "false"}, "argument 1 (asCentral)"},
        {"androidBluetoothEnable", {"1"}, "argument 1 (enable)"},
        {"androidBluetoothScanForPeripheralsWithServices",
         {"180D|", "false", "0"},
         "argument 1 (service UUIDs)"},
        {"androidBluetoothScanForPeripheralsWithServices",
         {"180D|18", "false", "0"},
         "argument 1 (service UUIDs)"},
        {"androidBluetoothScanForPeripheralsWithServices",
         {"180D", "false", "0x1"},
         "argument 3 (recordType)"},
        {"androidBluetoothScanForPeripheralsWithServices",
         {"180D", "false", "99999999999"},
         "argument 3 (recordType)"},
        {"androidBluetoothConnectToPeripheral", {""}, "argument 1 (address)"},
        {"androidBluetoothConnectToPeripheral", {"AA~BB"}, "argument 1 (address)"},
        {"androidBluetoothConnectToPeripheral", {"AA BB"}, "argument 1 (address)"},
        {"androidReadCharacteristic", {a, "180G", "2A37"}, "argument 2 (service)"},
        {"androidSubscribeCharacteristic", {a, "180D", "0000-2A37"}, "argument 3 (characteristic)"},
        {"androidUnsubscribeCharacteristic",
         {a, "180D", "00002a37x0000-1000-8000-00805f9b34fb"},
         "argument 3 (characteristic)"},
        // Base64 that is not strictly formed.
        {w, {a, "1818", "2A66", "AAA", "2", "true"}, "argument 4 (base64 data)"},
        {w, {a, "1818", "2A66", "AA=A", "1", "true"}, "argument 4 (base64 data)"},
        {w, {a, "1818", "2A66", "A===", "0", "true"}, "argument 4 (base64 data)"},
        {w, {a, "1818", "2A66", "AB==", "1", "true"}, "argument 4 (base64 data)"},
        {w, {a, "1818", "2A66", "AAB=", "2", "true"}, "argument 4 (base64 data)"},
        {w, {a, "1818", "2A66", "AA==AA==", "2", "true"}, "argument 4 (base64 data)"},
        {w, {a, "1818", "2A66", "AA\n==", "1", "true"}, "argument 4 (base64 data)"},
        {w, {a, "1818", "2A66", "AAAA", "x", "true"}, "argument 5 (length)"},
        {w, {a, "1818", "2A66", "AAAA", "4", "true"}, "length 4 does not fit 3 bytes"},
        {w, {a, "1818", "2A66", "AAAA", "-1", "true"}, "length -1 does not fit"},
        {w, {a, "1818", "2A66", "AAAA", "3", "yes"}, "argument 6 (withResponse)"},
        {"NolviUpdate", {"1,5", "100"}, "argument 1 (slope)"},
        {"NolviUpdate", {"nan", "100"}, "argument 1 (slope)"},
        {"NolviUpdate", {"1.5", "1.5"}, "argument 2 (targetPower)"},
    };
    for (const Row& row : rows) {
        const Parsed p = ParseCall(row.method, row.args);
        // A refused call leaves the command empty, so callers have to test it before
        // dereferencing, as Ok does.
        EXPECT_FALSE(p.command) << row.method << " " << row.error;
        EXPECT_NE(p.error.find(row.error), std::string::npos) << p.error;
        EXPECT_NE(p.error.find(row.method), std::string::npos) << p.error;
    }
}

TEST(BleWireTest, FormatsEveryEvent) {
    // The three bytes 16 A4 00 fill exactly four Base64 characters, FqQA, so the value update
    // below needs no padding.
    const std::vector<std::uint8_t> value{0x16, 0xA4, 0x00};
    struct Row {
        Event event;
        std::string text;
    };
    // Fields are found by position, which is why an empty name still leaves its place as "~~".
    // Mixed-case addresses and short UUIDs appear in the input to show that events are normalised
    // on the way out too.
    const Row rows[] = {
        {Initialized{}, "Initialized"},
        {DeInitialized{}, "DeInitialized"},
        {Error{"Bluetooth LE Not Enabled"}, "Error~Bluetooth LE Not Enabled"},
        {Error{"a~b\nc"}, "Error~a-b c"},
        {DiscoveredPeripheral{"aa:bb:cc:dd:ee:ff", "HRM Pro", "hr"},
         "DiscoveredPeripheral~AA:BB:CC:DD:EE:FF~HRM Pro~hr"},
        {DiscoveredPeripheral{"AA:BB:CC:DD:EE:FF", "", "power"},
         "DiscoveredPeripheral~AA:BB:CC:DD:EE:FF~~power"},
        {ConnectedPeripheral{"aa:bb:cc:dd:ee:ff"}, "ConnectedPeripheral~AA:BB:CC:DD:EE:FF"},
        {DiscoveredService{"AA:BB:CC:DD:EE:FF", "180D"},
         std::string("DiscoveredService~AA:BB:CC:DD:EE:FF~") + kHrm},
        {DiscoveredCharacteristic{"AA:BB:CC:DD:EE:FF", kHrm,
                                  "00002A37-0000-1000-8000-00805F9B34FB"},
         std::string("DiscoveredCharacteristic~AA:BB:CC:DD:EE:FF~") + kHrm + "~" + k2a37},
        {NotificationState{"aa:bb:cc:dd:ee:ff", "2A37"},
         std::string("DidUpdateNotificationStateForCharacteristic~AA:BB:CC:DD:EE:FF~") + k2a37},
        {ValueUpdate{"AA:BB:CC:DD:EE:FF", k2a37, value},
         std::string("DidUpdateValueForCharacteristic~AA:BB:CC:DD:EE:FF~") + k2a37 + "~FqQA"},
        {DidWrite{"6E40FEC2-B5A3-F393-E0A9-E50E24DCCA9E"},
         "DidWriteCharacteristic~6e40fec2-b5a3-f393-e0a9-e50e24dcca9e"},
        {DisconnectedPeripheral{"aa:bb:cc:dd:ee:ff"}, "DisconnectedPeripheral~AA:BB:CC:DD:EE:FF"},
    };
    for (const Row& row : rows) EXPECT_EQ(FormatEvent(row.event), row.text);
}

// An advertised name is outside input: it must never add parts to the message, break a log
// line or run on without end.
TEST(BleWireTest, NamesNeverSplitTheMessage) {
    // A message has one part more than it has separators, so a discovery event with address, name
    // and tag must always count four.
    const auto parts = [](const std::string& m) {
        return static_cast<int>(std::count(m.begin(), m.end(), '~')) + 1;
    };
    // Passed through unchanged, the two tildes in this name would make six parts, and the tag
    // would no longer be the fourth.
    const std::string tilde = FormatEvent(
        DiscoveredPeripheral{"AA:BB:CC:DD:EE:FF", "KICKR~ConnectedPeripheral~X", "power"});
    EXPECT_EQ(tilde, "DiscoveredPeripheral~AA:BB:CC:DD:EE:FF~KICKR-ConnectedPeripheral-X~power");
    EXPECT_EQ(parts(tilde), 4);

    // Cut to the cap without splitting a two-byte character ("é" at the boundary).
    std::string longName(kMaxNameBytes - 1, 'n');
    // The two-byte character starts on the last allowed byte and would end one past the cap. It is
    // dropped whole, leaving a name one byte shorter than the cap instead of half a character.
    longName += "\xC3\xA9tail";
    const std::string cut = FormatEvent(DiscoveredPeripheral{"A", longName, "hr"});
    EXPECT_EQ(cut, "DiscoveredPeripheral~A~" + std::string(kMaxNameBytes - 1, 'n') + "~hr");
    // A name of exactly the cap is kept in full, and only the extra "y" is lost.
    std::string exact(kMaxNameBytes, 'x');
    EXPECT_EQ(FormatEvent(DiscoveredPeripheral{"A", exact + "y", "hr"}),
              "DiscoveredPeripheral~A~" + exact + "~hr");
    // This name is nothing but separators; after replacement the message still has its four parts.
    EXPECT_EQ(parts(FormatEvent(DiscoveredPeripheral{"A", std::string(500, '~'), "hr"})), 4);
}

TEST(BleWireTest, TagTable) {
    // The order matters, because the loop compares row i with entry i of the scanned services.
    // Short, long, upper-case and lower-case spellings are mixed to show that the lookup
    // normalises its input.
    const std::pair<const char*, const char*> rows[] = {
        {"347B0001-7635-408B-8918-8FF3949CE592", "elite"},
        {"6E40FEC1-B5A3-F393-E0A9-E50E24DCCA9E", "tacx"},
        {"E9410200-B434-446B-B5CC-36592FC4C724", "kurtsmart"},
        {"1826", "ftms"},
        {"00001818-0000-1000-8000-00805F9B34FB", "power"},
        {"e9410100-b434-446b-b5cc-36592fc4c724", "kurtinride"},
        {"180d", "hr"},
        {"1816", "cadence"},
    };
    // This has to be an ASSERT, since the loop indexes the scanned services by row and a shorter
    // list would be read past its end.
    ASSERT_EQ(ScannedServices().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(DeviceTag(rows[i].first), rows[i].second) << rows[i].first;
        // The registry's scan order.
        EXPECT_EQ(ScannedServices()[i], *NormaliseUuid(rows[i].first));
    }
    // A 16-bit id elsewhere in the base UUID, or a service the registry does not scan.
    EXPECT_FALSE(DeviceTag("180F"));
    // Only the last digit differs from the heart rate UUID, so the whole 128 bits have to match
    // and not just the 180d part.
    EXPECT_FALSE(DeviceTag("0000180d-0000-1000-8000-00805f9b34fc"));
    EXPECT_FALSE(DeviceTag("A026E005-0A7D-4AB3-97FA-F1500F9FEB8B"));
}

TEST(BleWireTest, ScanHitsOncePerAdvertisedScannedService) {
    ScanHits hits;
    // This list filters the hits and also sets their order.
    hits.Start(
        {kHrm, "00001818-0000-1000-8000-00805f9b34fb", "00001816-0000-1000-8000-00805f9b34fb"});
    // Two scanned services and one that is not: two hits, in the scan's order.
    auto seen = hits.Seen("aa:bb:cc:dd:ee:ff", "Strap",
                          {"00001816-0000-1000-8000-00805F9B34FB", "180F", "180D", "not a uuid"});
    // An ASSERT guards the indexing below. The unlisted 180F and the malformed UUID are skipped
    // without spoiling the two valid hits.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].address, "AA:BB:CC:DD:EE:FF");
    EXPECT_EQ(seen[0].tag, "hr");
    // The advertisement named 1816 before 180D, yet cadence comes second because the list given to
    // Start has it later.
    EXPECT_EQ(seen[1].tag, "cadence");
    EXPECT_EQ(seen[1].name, "Strap");
    // The same device again, even with its address in another case: nothing new; a newly
    // advertised service is new.
    EXPECT_TRUE(hits.Seen("AA:BB:CC:DD:EE:FF", "Strap", {"180D", "1816"}).empty());
    // A hit is remembered per address and service, not per device: 180D was reported before and
    // stays silent, while 1818 is new for this strap.
    seen = hits.Seen("AA:BB:CC:DD:EE:FF", "Strap", {"180D", "1818"});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, "power");
    // A service outside this scan's list is no hit; a new scan reports everything again.
    EXPECT_TRUE(hits.Seen("11:22:33:44:55:66", "Trainer", {kTacx}).empty());
    // Start also clears what was remembered. With an empty list kTacx, no hit a moment ago, is
    // reported, and so is the strap's 180D for the second time.
    hits.Start({});
    EXPECT_EQ(hits.Seen("11:22:33:44:55:66", "Trainer", {kTacx}).size(), 1u);
    EXPECT_EQ(hits.Seen("AA:BB:CC:DD:EE:FF", "Strap", {"180D"}).size(), 1u);
}

TEST(BleWireTest, Base64RoundTrip) {
    // Lengths 0 to 7 cover each remainder modulo three, and so no padding, one "=" and two. Four
    // bytes, for example, give eight characters ending in "==".
    for (std::size_t n = 0; n < 8; ++n) {
        std::vector<std::uint8_t> bytes;
        // The values pass 255 and wrap in the cast, 240 being followed by 277 - 256 = 21, which
        // mixes high and low bytes.
        for (std::size_t i = 0; i < n; ++i)
            bytes.push_back(static_cast<std::uint8_t>(0xF0 + i * 37));
        const std::string text = EncodeBase64(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(DecodeBase64(text), bytes) << text;
    }
    // These bits select index 63 twice and then 56, which pins the standard alphabet with "/" and
    // not the URL variant with "_".
    EXPECT_EQ(EncodeBase64(std::vector<std::uint8_t>{0xFF, 0xFE}), "//4=");
}

}  // namespace
}  // namespace nolvi::blewire
