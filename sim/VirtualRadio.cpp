#include "sim/VirtualRadio.h"

#include <QDateTime>

namespace nolvi::sim {

std::string VirtualRadio::Call(const std::string& method, const std::vector<std::string>& args) {
    TrafficLog::Entry e;
    e.channel = QStringLiteral("ble");
    e.kind = QString::fromStdString(method);
    for (const auto& a : args) e.form.append({QString(), QString::fromStdString(a)});
    e.time = QDateTime::currentDateTimeUtc();
    log_.add(std::move(e));
    return {};
}

void VirtualRadio::SetReceiver(Receiver receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
}

void VirtualRadio::Send(const std::string& message) {
    Receiver r;
    {
        std::lock_guard lock(mutex_);
        r = receiver_;
    }
    if (r) r(message);
}

}  // namespace nolvi::sim
