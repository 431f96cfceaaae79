#include "platform/qt/QtSnapshots.h"

#include <cstdio>
#include <system_error>

#include "platform/Log.h"
#include "platform/qt/QtRenderer.h"

namespace nolvi {

QtSnapshots::QtSnapshots(QtRenderer& renderer, std::filesystem::path folder)
    : renderer_(renderer), folder_(std::move(folder)) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec) Log::Error("Snapshots: cannot create " + folder_.string() + ": " + ec.message());
}

std::string QtSnapshots::FileLabel(const std::string& label) {
    // Page names come from scene data; keep the file name plain whatever they hold.
    std::string out;
    for (char c : label) {
        if (out.size() >= 48) break;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain)
            out += c;
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out.empty() ? "screen" : out;
}

std::filesystem::path QtSnapshots::Take(const std::string& label) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", ++count_);
    const auto path = folder_ / (std::string(number) + "-" + FileLabel(label) + ".png");
    if (!renderer_.SavePng(path.string())) return {};
    Log::Info("Snapshots: wrote " + path.string());
    return path;
}

}  // namespace nolvi
