// The survey: the question set, served byte for byte so its member order and the letter case
// of its member names reach the phone as written, and the answers posted back.

#include "sim/Fixtures.h"
#include "sim/WebApi.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace nolvi::sim {

void WebApi::addQuizRoutes() {
    const QByteArray set = Fixtures::read(QStringLiteral("quiz.json")).trimmed();
    addRoute(kQuizPath, [this, set](const Request& request) {
        QString email;
        if (auto refused = requireSession(request, &email)) return *refused;
        if (request.kind == QLatin1String("POST")) {
            // The answers must be a JSON object; the phone does not look at the reply.
            QJsonParseError error{};
            const QJsonDocument answer =
                QJsonDocument::fromJson(request.field("answer").toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !answer.isObject())
                return envelope(
                    400, "The given data was invalid.", QJsonValue(),
                    QJsonObject{{"answer", QJsonArray{"The answer must be a JSON object."}}});
            QuizAnswer kept{email, request.field("answer"), request.field("version"),
                            request.field("name")};
            quizAnswers_.append(kept);
            if (quizAnswers_.size() > kMaxQuizAnswers) quizAnswers_.removeFirst();
            return success(QJsonValue());
        }
        // The envelope around the set as written.
        Reply reply = envelope(200, "OK", QStringLiteral("@set@"));
        reply.body.replace("\"@set@\"", set);
        return reply;
    });
}

}  // namespace nolvi::sim
