// The rider's gear and avatar: owned and equipped products, equipping one, the avatars offered
// and the avatar change, and the product pictures at the addresses the records name.

#include "sim/Pictures.h"
#include "sim/WebApi.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace nolvi::sim {

namespace {

WebApi::Reply picture(const QByteArray& bytes) {
    WebApi::Reply reply;
    reply.contentType = "image/jpeg";
    reply.body = bytes;
    return reply;
}

// A drawn picture of its own colours for `path`, as a JPEG (the addresses end ".jpg"); PNG when
// no JPEG writer is at hand.
QByteArray drawnJpeg(const QString& path) {
    Picture p;
    p.path = path;
    p.kind = Picture::Avatar;
    p.seed = static_cast<quint32>(qHash(path));
    const QByteArray png = Pictures::render(p);
    QImage image;
    if (!image.loadFromData(png, "PNG")) return png;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "JPEG") ? jpeg : png;
}

QJsonObject product(int id, const QString& name, int type, int asset, double weight,
                    const QString& created) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"type", type},
                       {"details", QStringLiteral("%1, a product of the shop.").arg(name)},
                       {"asset_id", asset},
                       {"weight", weight},
                       {"renders_url", QStringLiteral("${base}") + WebApi::kProductRendersPath},
                       {"snapshots_url", QStringLiteral("${base}") + WebApi::kProductPicturesPath},
                       {"created_at", created}};
}

QJsonArray withBase(const QJsonArray& products, const QString& base) {
    QJsonArray out;
    for (const QJsonValue& value : products) {
        QJsonObject p = value.toObject();
        for (const char* key : {"renders_url", "snapshots_url"})
            p[key] = p[key].toString().replace(QStringLiteral("${base}"), base);
        out.append(p);
    }
    return out;
}

const char* kindOf(int type) {
    switch (type) {
        case 0:
            return "bike";
        case 3:
            return "helmet";
        case 4:
            return "glasses";
        case 6:
            return "kit";
        default:
            return nullptr;
    }
}

}  // namespace

QJsonArray WebApi::gearAvatars() {
    static const char* const names[] = {"Climber", "Sprinter", "Rouleur", "Puncheur"};
    QJsonArray list;
    for (int i = 0; i < kAvatarCount; ++i)
        list.append(QJsonObject{{"id", i + 1},
                                {"asset_id", i + 1},
                                {"name", names[i % 4]},
                                {"gender", i % 2},
                                {"created_at", "2023-01-05 10:00:00"},
                                {"updated_at", "2023-01-05 10:00:00"}});
    return list;
}

QJsonArray WebApi::equippedOf(const QString& email) const {
    const Account account = accounts_.value(email);
    const QList<int> ids = equipped_.value(email);
    QJsonArray list;
    for (const QJsonValue& p : account.products)
        if (ids.contains(p["id"].toInt())) list.append(p);
    return list;
}

void WebApi::addGearRoutes() {
    // The demo rider owns a whole shop more: 24 more helmets (25 in all), two more bikes with
    // the same created_at, two more kits and one more pair of glasses.
    const QString demo = QString::fromLatin1(kDemoEmail).toLower();
    QJsonArray& owned = accounts_[demo].products;
    for (int i = 0; i < 24; ++i)
        owned.append(product(200 + i, QStringLiteral("Helmet %1").arg(i + 2), 3, 8 + i,
                             0.25 + 0.01 * i,
                             QStringLiteral("2023-05-%1 12:00:00").arg(1 + i, 2, 10, QChar('0'))));
    owned.append(product(230, "Alloy Climber", 0, 21, 7.6, "2023-06-01 08:00:00"));
    owned.append(product(231, "Carbon Climber", 0, 22, 6.9, "2023-06-01 08:00:00"));
    owned.append(product(240, "Night Kit", 6, 7, 0.4, "2023-06-10 08:00:00"));
    owned.append(product(241, "Sun Kit", 6, 11, 0.4, "2023-06-11 08:00:00"));
    owned.append(product(250, "Clear Shades", 4, 6, 0.03, "2023-06-12 08:00:00"));
    // Equipped at start: the first product of each kind.
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it) {
        QSet<int> kinds;
        for (const QJsonValue& p : it->products)
            if (!kinds.contains(p["type"].toInt())) {
                kinds.insert(p["type"].toInt());
                equipped_[it.key()].append(p["id"].toInt());
            }
    }

    addRoute("user/equipped-products", [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        if (gearListsFail_)
            return envelope(500, "Products unavailable", QJsonValue(), "Products unavailable");
        return success(withBase(equippedOf(email), baseUrl()));
    });

    // One product of a kind is equipped at a time.
    addRoute("product/equip", [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        bool ok = false;
        const int id = request.field("id").toInt(&ok);
        QJsonObject chosen;
        for (const QJsonValue& p : accounts_.value(email).products)
            if (ok && p["id"].toInt() == id) chosen = p.toObject();
        if (chosen.isEmpty())
            return envelope(400, "You do not own this product.", QJsonValue(),
                            "You do not own this product.");
        QList<int>& ids = equipped_[email];
        for (const QJsonValue& p : accounts_.value(email).products)
            if (p["type"] == chosen["type"]) ids.removeAll(p["id"].toInt());
        ids.append(id);
        return success(QJsonObject{{"status", 200}});
    });

    addRoute("user/avatars", [this](const Request& request) {
        if (auto refused = requireSession(request, nullptr)) return *refused;
        if (gearListsFail_)
            return envelope(500, "Avatars unavailable", QJsonValue(), "Avatars unavailable");
        return success(gearAvatars());
    });

    // The avatar is kept in the account: the next login hands it out.
    addRoute("user/change-avatar", [this](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        const QString id =
            request.field("id").isEmpty() ? request.field("avatar_id") : request.field("id");
        for (const QJsonValue& avatar : gearAvatars())
            if (QString::number(avatar["id"].toInt()) == id) {
                accounts_[email].fields.insert("avatar", avatar);
                return success(avatar);
            }
        return envelope(400, "The selected avatar is invalid.", QJsonValue(),
                        QJsonObject{{"id", QJsonArray{"The selected avatar is invalid."}}});
    });

    // Snapshots of every product owned (kits in both variants), drawn on first request; the
    // demo's first glasses keep no picture, so a client meets a missing one too.
    auto drawn = std::make_shared<QHash<QString, QByteArray>>();
    const auto serve = [this, drawn](const QString& path) {
        if (routes_.contains(path)) return;  // the fixed pictures stay
        addRoute(path, [path, drawn](const Request&) {
            auto it = drawn->find(path);
            if (it == drawn->end()) it = drawn->insert(path, drawnJpeg(path));
            return picture(*it);
        });
    };
    for (auto it = accounts_.cbegin(); it != accounts_.cend(); ++it) {
        for (const QJsonValue& p : it->products) {
            const char* kind = kindOf(p["type"].toInt());
            if (!kind || p["id"].toInt() == kMissingPictureProduct) continue;
            const QString stem = QStringLiteral("%1/%2_%3")
                                     .arg(kProductPicturesPath, kind)
                                     .arg(p["asset_id"].toInt());
            if (p["type"].toInt() == 6) {
                serve(stem + "_F.jpg");
                serve(stem + "_M.jpg");
            } else {
                serve(stem + ".jpg");
            }
        }
    }
    // Renders of every avatar in the one outfit the avatar page shows.
    for (const QJsonValue& avatar : gearAvatars())
        serve(QStringLiteral("%1/a%2k10b20h0g0.jpg")
                  .arg(kProductRendersPath)
                  .arg(avatar["asset_id"].toInt()));
}

}  // namespace nolvi::sim
