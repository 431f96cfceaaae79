/*
 * Visits the FTP settings as a chain of stages polled once a frame, and supplies the browser
 * function through which loopback pages are fetched. A stage waits for a state of the scene or the
 * account, answers it with a tap or a page jump and moves on. The deadline set in Start covers the
 * entire chain, holds included. Demo and Walk each own an FtpSettings and turn its single result
 * into their next step or their failure.
 */
#include "walk/SettingsFlows.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <memory>
#include <string>

#include "app/PageManager.h"
#include "backend/Cat3Manager.h"
#include "backend/LoginManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Pickers.h"
#include "platform/qt/QtDevice.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "walk/Demo.h"
#include "walk/Walk.h"
#include "walk/WalkParts.h"

namespace nolvi::walk {

namespace {

// The budget of the whole visit: Frame does not renew it between stages. With a hold of 1.5 s the
// two holds take 3 s, which leaves 17 s for the waits.
constexpr double kStepSeconds = 20;

// The key alone is not enough: a tap goes to a node's centre at that moment, and the centre moves
// while pages slide.
bool SettledOn(const std::string& key) {
    const PageManager* pm = PageManager::instance;
    return pm && !pm->switchingBetweenScreens && PageKey() == key;
}

Cat3Manager* AccountPages() {
    PageManager* pm = PageManager::instance;
    return pm ? pm->cat3Manager.Get() : nullptr;
}

// An unset label reads as empty text, which WaitServices takes as not filled in yet.
std::string LabelOf(const Ref<Text>& text) {
    const Text* t = text.Get();
    return t ? t->text : std::string();
}

}  // namespace

// The network manager is shared into the returned function and lives as long as a copy of it does.
// The device is held by reference and has to outlive the function.
std::function<bool(const QUrl&)> LoopbackBrowser(QtDevice& device) {
    auto network = std::make_shared<QNetworkAccessManager>();
    return [network, &device](const QUrl& url) {
        // An exact match on both parts: https fails it, and so does the host name localhost.
        if (url.scheme() != QLatin1String("http") || url.host() != QLatin1String("127.0.0.1")) {
            // The query is cut off here and below, which keeps its parameters out of the log.
            Log::Warning("Demo browser: only loopback pages are visited; not " +
                         url.adjusted(QUrl::RemoveQuery).toString().toStdString());
            return false;
        }
        Log::Info("Demo browser: visiting " +
                  url.adjusted(QUrl::RemoveQuery).toString().toStdString());
        // Focus goes before the request starts and returns in the finished handler. Qt emits that
        // signal for failed requests too, so an error does not leave the app unfocused.
        device.SetFocused(false);
        QNetworkReply* reply = network->get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &device] {
            // Without an HTTP answer the attribute is invalid and toInt gives 0, so a refused
            // connection is logged as HTTP 0.
            Log::Info(
                "Demo browser: the page answered HTTP " +
                std::to_string(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
            // Deleted later because this handler runs inside the reply's own signal.
            reply->deleteLater();
            // Back from the browser.
            device.SetFocused(true);
        });
        return true;
    };
}

FtpSettings::FtpSettings(Done done, std::function<void(const std::string&)> step, double hold)
    : done_(std::move(done)), step_(std::move(step)), hold_(hold) {}

void FtpSettings::Start() {
    PageManager* pm = PageManager::instance;
    if (!pm || !AccountPages()) {
        Finish("no account pages");
        return;
    }
    // The profile page's FTP control leads here.
    pm->JumpToPage("3", "6");
    deadline_ = After(kStepSeconds);
    // The jump names page 3-6 while this stage waits for 3-2, since an unlinked rider is sent on
    // to the services. If the app stays on 3-6, the deadline ends the visit with the first
    // message.
    stage_ = Stage::WaitServices;
}

void FtpSettings::Finish(const std::string& error) {
    if (stage_ == Stage::Done) return;
    stage_ = Stage::Done;
    if (done_) done_(error);
}

void FtpSettings::Frame() {
    if (stage_ == Stage::Idle || stage_ == Stage::Done) return;
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline_) {
        Finish(stage_ == Stage::WaitServices  ? "the FTP settings did not lead to the services"
               : stage_ == Stage::WaitLinked  ? "TrainingPeaks did not show as linked"
               : stage_ == Stage::WaitFtpPage ? "the FTP settings did not open"
               : stage_ == Stage::WaitManual  ? "the manual FTP source was not taken"
               : stage_ == Stage::WaitSaved   ? "the FTP was not saved"
               : stage_ == Stage::WaitHome    ? "the home page did not open"
                                              : "the step did not end");
        return;
    }
    PageManager* pm = PageManager::instance;
    Cat3Manager* account = AccountPages();
    if (!pm || !account) return;
    Node& root = pm->GetNode();
    switch (stage_) {
        case Stage::WaitServices: {
            if (!SettledOn("3-2") || LabelOf(account->tpButtonLabel).empty()) return;
            if (step_)
                step_(
                    "FTP settings: TrainingPeaks is not linked, so they lead to the connected "
                    "services (Strava " +
                    LabelOf(account->stravaButtonLabel) + ", TrainingPeaks " +
                    LabelOf(account->tpButtonLabel) + ")");
            if (!TapOn(root.Find("Pages/3-2/TPButton"))) return;
            if (step_) step_("connected services: pressed CONNECT for TrainingPeaks");
            stage_ = Stage::WaitLinked;
            return;
        }
        case Stage::WaitLinked:
            // The account's flag and the button's label must both have changed, so the step ends
            // on what a rider sees and not on the stored state alone.
            if (!account->tpConnected || LabelOf(account->tpButtonLabel) != "DISCONNECT") return;
            if (step_) step_("connected services: back from the browser, TrainingPeaks DISCONNECT");
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldLinked;
            return;
        case Stage::HoldLinked:
            if (now < holdUntil_) return;
            // The same jump as in Start, but with the link in place it is expected to stay on 3-6.
            pm->JumpToPage("3", "6");
            stage_ = Stage::WaitFtpPage;
            return;
        case Stage::WaitFtpPage: {
            if (!SettledOn("3-6")) return;
            Toggle* source = account->Page3_FTPSourceToggle.Get();
            if (!source) return;
            // Tapped just while it is on: off already means the manual source, and a tap would
            // switch it back.
            if (source->IsOn() && !TapOn(&source->GetNode())) return;
            stage_ = Stage::WaitManual;
            return;
        }
        case Stage::WaitManual: {
            const Image* button = account->Page3_FTPManualDropDownBtn.Get();
            if (!button || !button->raycastTarget) return;
            if (step_) step_("FTP settings: the manual source chosen");
            auto& pickers = pm->GetEngine().GetPlatform().pickers;
            if (!pickers) {
                Finish("no picker");
                return;
            }
            // Queued before the tap that opens the picker, so the answer is waiting when it is
            // asked for. The index is the FTP less 50: 262 W is row 212.
            pickers->QueueAnswer({.ok = true, .index = kFtp - 50});
            if (!TapOn(&button->GetNode())) return;
            stage_ = Stage::WaitSaved;
            return;
        }
        case Stage::WaitSaved: {
            const auto* login = LoginManager::instance;
            // Success is read from the logged-in user's record, not from the field on the page.
            if (!login || !login->loggedInUserInfo || login->loggedInUserInfo->ftp != kFtp) return;
            if (step_) step_("FTP settings: " + account->FTP() + " W saved");
            holdUntil_ = After(hold_);
            stage_ = Stage::HoldSaved;
            return;
        }
        case Stage::HoldSaved:
            if (now < holdUntil_) return;
            // Home again, where the rides began.
            pm->JumpToPage("2", "0");
            stage_ = Stage::WaitHome;
            return;
        case Stage::WaitHome:
            if (SettledOn("2-0")) Finish("");
            return;
        default:
            return;
    }
}

// The demo's visit of the FTP settings after its rides.
void Demo::FtpSettingsStep() {
    Note("open the FTP settings, link TrainingPeaks through the browser and pick an FTP");
    ftpSettings_ = std::make_unique<FtpSettings>(
        [this](const std::string& error) {
            if (!error.empty()) {
                Fail(error);
                return;
            }
            facts_.push_back("TrainingPeaks linked, FTP " + std::to_string(FtpSettings::kFtp) +
                             " W set");
            Next();
        },
        [this](const std::string& text) { Note(text); }, options_.hold);
    ftpSettings_->Start();
}

// The walk's visit of the FTP settings, then `then`.
void Walk::FtpSettingsThen(std::function<void()> then) {
    Step("FTP settings: link TrainingPeaks through the browser, pick an FTP");
    // The hold of 0 passed below makes both holds end on the next frame. The continuation is
    // copied into the callback, since that runs long after this call has returned.
    ftpSettings_ = std::make_unique<FtpSettings>(
        [this, then](const std::string& error) {
            if (!error.empty()) {
                Step("FTP settings failed: " + error);
                End(1);
                return;
            }
            then();
        },
        [](const std::string& text) { Step(text); }, 0);
    ftpSettings_->Start();
}

}  // namespace nolvi::walk
