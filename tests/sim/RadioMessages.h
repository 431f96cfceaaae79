#pragma once

// The virtual radio's "~"-separated messages and base64 values, read and written as the app's
// side of the plug-in would, for the simulator's own tests.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace nolvi::sim::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::vector<std::string> split(const std::string& m) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = m.find('~', start);
        parts.push_back(m.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

inline Bytes unbase64(const std::string& text) {
    const auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(r) << text;
    return Bytes(r.decoded.begin(), r.decoded.end());
}

inline std::string base64(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()))
        .toBase64()
        .toStdString();
}

// An unsigned little-endian field of `size` bytes.
inline unsigned le(const Bytes& b, std::size_t at, int size) {
    unsigned v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}

}  // namespace nolvi::sim::testing
