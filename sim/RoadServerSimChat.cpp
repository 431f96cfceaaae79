/*
 * Relays chat on the road and gives the bots a voice. Riders' lines that pass onChat's checks and
 * the bots' own lines all go out through sendChatLine, which keeps a record and sends one shared
 * frame to the spectating clients. startBotChat has to run before onChat or setBotChatIntervalMs,
 * because both use the timer it creates.
 */
#include "sim/RoadServerSim.h"

#include "sim/WebApi.h"

#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QtDebug>

#include <iterator>

namespace nolvi::sim {
namespace {

// What riders say to each other on the road.
constexpr const char* kBotLines[] = {
    "Nice pace everyone!",          "Anyone up for the next climb?", "Thanks for the draft!",
    "Halfway there, keep it going", "Legs are burning on this one",  "Who is in for the sprint?",
};

}  // namespace

// Sender, country and short id are read from the session's account, so values for them in the
// payload have no effect.
void RoadServerSim::onChat(int client, const QJsonObject& payload) {
    const QString message = payload.value(QLatin1String("message")).toString();
    std::optional<QJsonObject> user =
        web_.sessionUser(payload.value(QLatin1String("uuid")).toString(),
                         payload.value(QLatin1String("token")).toString());
    if (!user) {
        qWarning("road-sim: client %d: chat line without a live session, dropped", client);
        return;
    }
    // toInt() gives 0 for a missing or non-numeric type, so without isDouble() such a message
    // would pass as chat.
    const QJsonValue type = payload.value(QLatin1String("type"));
    if (!type.isDouble() || type.toInt() != 0) {
        qWarning("road-sim: client %d: message that is not a chat line (type 0), dropped", client);
        return;
    }
    if (message.isEmpty()) {
        qWarning("road-sim: client %d: empty chat line, dropped", client);
        return;
    }
    ChatLine line;
    line.message = message;
    line.sender = displayName(*user);
    line.countryCode = countryCode(*user);
    line.shortId = QString::number(user->value(QLatin1String("shortId")).toInt());
    sendChatLine(line);
    // Someone on the road answers a rider who speaks up.
    if (botChatTimer_->isActive())
        QTimer::singleShot(kBotReplyMs, context_.get(), [this] { botChat(); });
}

int RoadServerSim::sendChatLine(const ChatLine& line) {
    // Recorded before the silent check, so chatLines() also holds lines that reached nobody.
    appendRecent(chatLines_, line, kMaxCommands);
    if (silent_) return 0;
    const QJsonObject payload{
        {"type", line.type},       {"message", line.message},
        {"sender", line.sender},   {"country_code", line.countryCode},
        {"shortID", line.shortId},
    };
    const QString text = frameText(QStringLiteral("request"), QStringLiteral("message"),
                                   json(payload), std::nullopt);
    int sent = 0;
    for (const auto& [id, client] : clients_)
        if (client.spectating && sendTo(id, text)) ++sent;
    return sent;
}

void RoadServerSim::startBotChat() {
    botChatTimer_ = new QTimer(context_.get());
    botChatTimer_->setInterval(kBotChatMs);
    QObject::connect(botChatTimer_, &QTimer::timeout, context_.get(), [this] { botChat(); });
    botChatTimer_->start();
}

// Stopping the timer also ends the replies, since onChat schedules one only while it is active.
void RoadServerSim::setBotChatIntervalMs(int ms) {
    if (ms <= 0) {
        botChatTimer_->stop();
        return;
    }
    botChatTimer_->start(ms);
}

void RoadServerSim::botChat() {
    if (bots_.empty() || spectators().isEmpty()) return;
    const Rider& bot = bots_[static_cast<size_t>(botChatTurn_) % bots_.size()];
    ChatLine line;
    line.message = QString::fromLatin1(kBotLines[botChatTurn_ % std::size(kBotLines)]);
    line.sender = bot.name;
    line.countryCode = bot.country;
    line.shortId = QString::number(bot.shortId);
    ++botChatTurn_;
    sendChatLine(line);
}

}  // namespace nolvi::sim
