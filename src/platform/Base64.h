#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nolvi {

// Standard base64 (RFC 4648 alphabet, "=" padding): how byte arrays cross the plug-in's text
// interface.
std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// Strict: the length is a multiple of 4, padding only at the end, no whitespace, and the bits
// the padding leaves over are zero. Anything else is no value, so a garbled value from a peer is
// never read as some other bytes.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace nolvi
