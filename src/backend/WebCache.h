#pragma once

// What the picture cache and the road-node cache share on disk: the register of cached files
// and the text hash that names them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RecordDecl.h"

namespace nolvi {

// One cached file: where it came from, its name in the cache folder, and (road nodes only) the
// version it was stored for.
struct CacheEntry {
    std::optional<std::string> url;
    std::optional<std::string> filename;
    std::optional<std::string> version;
    NOLVI_RECORD(CacheEntry, url, filename, version);
};

// The register file: entries in the order they were saved.
struct CacheRegister {
    std::vector<CacheEntry> list;
    NOLVI_RECORD(CacheRegister, list);
};

// The 32-bit text hash of the caches, over the text's UTF-16 code units: two accumulators from
// 5381 take the even and the odd units as a = (a * 33) ^ unit; the hash is
// first + second * 1566083941, modulo 2^32, read signed. "abc" gives 1099313834, "" 371857150.
// Text that is not UTF-8 counts each bad byte as U+FFFD.
std::int32_t CacheTextHash(std::string_view utf8);

// A register file as stored; a missing, empty or unreadable file is an empty register.
CacheRegister ReadCacheRegister(const std::filesystem::path& file);
// Writes the register compactly on one line, nulls included, replacing the file whole (a write
// cut short leaves the old register). False when it cannot be written.
bool WriteCacheRegister(const std::filesystem::path& file, const CacheRegister& reg);

}  // namespace nolvi
