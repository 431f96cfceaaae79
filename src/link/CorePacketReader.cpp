#include <cstdint>
#include <string>
#include <string_view>

#include "link/CoreCommunicator.h"
#include "platform/Record.h"
#include "platform/Redact.h"

namespace nolvi::CoreCommunicator {

namespace {

// The message as UTF-8 text: well-formed sequences kept, every other byte replaced by U+FFFD,
// as a UTF-8 decoder does.
std::string DecodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Runs of ASCII, most of any frame, go over in one piece.
        std::size_t run = i;
        while (run < bytes.size() && at(run) < 0x80) ++run;
        if (run > i) {
            out.append(bytes.substr(i, run - i));
            i = run;
            continue;
        }
        const unsigned char c = at(i);
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // no overlong forms
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
        }
        std::size_t good = len == 0 ? 0 : 1;
        if (len > 1) {
            if (i + 1 < bytes.size() && at(i + 1) >= lo && at(i + 1) <= hi) {
                good = 2;
                while (good < len && i + good < bytes.size() && at(i + good) >= 0x80 &&
                       at(i + good) <= 0xBF)
                    ++good;
            }
        }
        if (len != 0 && good == len) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            i += good == 0 ? 1 : good;  // a broken sequence counts once
        }
    }
    return out;
}

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
    return s;
}

// The parser's own message without the text it last read (that may be part of a secret).
std::string ParseReason(std::string_view text) {
    std::string what = JsonSyntaxError(text);
    if (what.empty()) return "not JSON";
    if (const auto start = what.find("] "); start != std::string::npos) what.erase(0, start + 2);
    if (const auto read = what.find("; last read"); read != std::string::npos) {
        const auto expected = what.find("; expected", read);
        what = what.substr(0, read) +
               (expected == std::string::npos ? std::string() : what.substr(expected));
    }
    return "not JSON: " + what;
}

}  // namespace

std::string ToString(const CorePacket& packet) {
    return "[CoreCommunicator.CorePacket]\ntype: " + packet.type +
           "\ntimestamp: " + std::to_string(packet.timestamp) + "\nrequest: " + packet.request +
           "\nstatus: " + std::to_string(packet.status) + "\nmessage: " + packet.message;
}

ReadResult ReadCorePacket(std::string_view bytes) {
    ReadResult result;
    const std::string decoded = DecodeUtf8(bytes);
    result.text = std::string(Trim(decoded));
    if (result.text.empty()) {
        result.outcome = ReadOutcome::Empty;
        return result;
    }
    // Refused before parsing: copying or freeing a deep value recurses once per level.
    if (!record_detail::NestingWithin(result.text, record_detail::kMaxDepth)) {
        result.outcome = ReadOutcome::Unreadable;
        result.why = "nested deeper than " + std::to_string(record_detail::kMaxDepth) + " levels";
        return result;
    }
    // The parser refuses anything after the value ("|||" included).
    const Json j = Json::parse(result.text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        result.outcome = ReadOutcome::Unreadable;
        result.why = ParseReason(result.text);
        return result;
    }
    if (j.is_null()) {
        result.outcome = ReadOutcome::Null;
        return result;
    }
    CorePacket packet;
    std::string why;
    if (!TryReadRecord(j, packet, &why)) {
        result.outcome = ReadOutcome::Unreadable;
        result.why = why;
        return result;
    }
    result.outcome = ReadOutcome::Read;
    result.packet = std::move(packet);
    return result;
}

// The log's own redaction already follows JSON members at any depth, escaped ones included, and
// works on text that is no JSON: one rule for every line that may carry a token.
std::string Redacted(std::string_view text) {
    return RedactSecrets(text);
}

}  // namespace nolvi::CoreCommunicator
