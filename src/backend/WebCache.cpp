#include "backend/WebCache.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Record.h"

namespace nolvi {

namespace {

// Decodes one UTF-8 sequence at s[i]; a malformed one counts as one byte of U+FFFD.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}  // namespace

std::int32_t CacheTextHash(std::string_view utf8) {
    std::uint32_t first = 5381;
    std::uint32_t second = 5381;
    bool even = true;
    const auto take = [&](std::uint32_t unit) {
        std::uint32_t& a = even ? first : second;
        a = (a * 33u) ^ unit;
        even = !even;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            take(0xD800 + (v >> 10));
            take(0xDC00 + (v & 0x3FF));
        } else {
            take(cp);
        }
    }
    return static_cast<std::int32_t>(first + second * 1566083941u);
}

CacheRegister ReadCacheRegister(const std::filesystem::path& file) {
    CacheRegister reg;
    std::ifstream in(file, std::ios::binary);
    if (!in) return reg;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CacheRegister read;
    if (!text.empty() && TryParseRecord(text, read)) reg = std::move(read);
    return reg;
}

bool WriteCacheRegister(const std::filesystem::path& file, const CacheRegister& reg) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    const Json j = reg;
    const std::string text = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) return false;
    }
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

}  // namespace nolvi
