/*
 * Stores secrets in the system keyring and switches to an owner-only JSON file once the keyring
 * turns out to be unavailable. Get, Set and Remove each run one keyring job and sort its result: a
 * finished, missing or refused entry ends the call there, while an unavailable keyring sets
 * fallback_ and lets the same call go on with the file. That switch is one-way for the object's
 * lifetime, so later calls skip the keyring and its time-out. The file is read into file_ on first
 * use and rewritten whole after a change. The const readers change this state too, which is why it
 * is mutable.
 */
#include "platform/qt/QtSecureStore.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <system_error>

#include "platform/Log.h"
#include "platform/qt/QtDataFolder.h"

namespace nolvi {

namespace {
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Runs a keyring job to its end, or gives up after the time-out (the job then counts as
// unavailable).
bool RunJob(QKeychain::Job& job, int timeoutMs) {
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The loop is the timer's context object, so a timer still pending when this function returns
    // dies with the loop and cannot fire into a dead frame.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    // A job may finish inside start(), when quit() has no running loop to stop; without this check
    // the wait would then last the full time-out. User input is held back during the wait, but
    // timers and other events still run, so their handlers can be entered from inside a store
    // call.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}
}  // namespace

QtSecureStore::QtSecureStore(Options options) : options_(std::move(options)) {
    // Runs before the keyring is considered, since copies from an earlier run that used the file
    // may exist even if this run uses the keyring.
    RemoveOrphanCopies();
    if (!options_.useKeyring) {
        // Set directly instead of through FallBack: the file was asked for here, so there is no
        // missing keyring to warn about.
        fallback_ = true;
    } else if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        // No session bus: the keyring job would only fail; go to the file at once.
        FallBack("no D-Bus session");
    }
}

void QtSecureStore::RemoveOrphanCopies() const {
    const auto& file = options_.fallbackFile;
    if (file.empty()) return;
    // QSaveFile writes "<file>.XXXXXX" (six letters or digits) and renames it over the file.
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // The trailing dot keeps the secrets file itself out of the match: for "data/secrets.json" the
    // folder is "data" and the prefix "secrets.json.", which the file's own name does not start
    // with.
    if (QtDataFolder::RemoveInterruptedCopies(folder, file.filename().string() + ".") > 0)
        Log::Warning("SecureStore: removed the copy of an interrupted write");
}

void QtSecureStore::FallBack(const std::string& reason) const {
    // Keeps the warning to one per store, however many calls end up here.
    if (fallback_) return;
    fallback_ = true;
    Log::Warning("SecureStore: no keyring service answers (" + reason +
                 "); secrets are kept in a file only the user can read");
}

// Sets value only on Done; on any other outcome the caller's string is left as it was.
QtSecureStore::Outcome QtSecureStore::KeyringRead(const std::string& key,
                                                  std::string& value) const {
    QKeychain::ReadPasswordJob job(QString::fromStdString(options_.service));
    job.setKey(QString::fromStdString(key));
    if (!RunJob(job, options_.keyringTimeoutMs)) return Outcome::Unavailable;
    switch (job.error()) {
        case QKeychain::NoError: {
            const QByteArray data = job.binaryData();
            // Copied by length, so a secret holding zero bytes comes back whole.
            value.assign(data.constData(), std::size_t(data.size()));
            return Outcome::Done;
        }
        case QKeychain::EntryNotFound:
            return Outcome::NotFound;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            Log::Warning("SecureStore: the keyring refused access");
            return Outcome::Failed;
        // Errors other than a missing entry or a refusal count as no usable keyring, which sends
        // the caller to the file. A refusal does not: the keyring is there and has answered.
        default:
            return Outcome::Unavailable;
    }
}

QtSecureStore::Outcome QtSecureStore::KeyringWrite(const std::string& key,
                                                   const std::string& value) const {
    QKeychain::WritePasswordJob job(QString::fromStdString(options_.service));
    job.setKey(QString::fromStdString(key));
    job.setBinaryData(QByteArray(value.data(), qsizetype(value.size())));
    if (!RunJob(job, options_.keyringTimeoutMs)) return Outcome::Unavailable;
    switch (job.error()) {
        case QKeychain::NoError:
            return Outcome::Done;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            Log::Warning("SecureStore: the keyring refused access");
            return Outcome::Failed;
        default:
            return Outcome::Unavailable;
    }
}

QtSecureStore::Outcome QtSecureStore::KeyringDelete(const std::string& key) const {
    QKeychain::DeletePasswordJob job(QString::fromStdString(options_.service));
    job.setKey(QString::fromStdString(key));
    if (!RunJob(job, options_.keyringTimeoutMs)) return Outcome::Unavailable;
    switch (job.error()) {
        case QKeychain::NoError:
        // An entry that was never there counts as deleted, so removing a key twice gives the same
        // outcome as removing it once.
        case QKeychain::EntryNotFound:
            return Outcome::Done;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return Outcome::Failed;
        default:
            return Outcome::Unavailable;
    }
}

std::optional<std::string> QtSecureStore::Get(const std::string& key) const {
    if (!fallback_) {
        std::string value;
        switch (KeyringRead(key, value)) {
            case Outcome::Done:
                return value;
            case Outcome::NotFound:
            case Outcome::Failed:
                return std::nullopt;
            case Outcome::Unavailable:
                // The first call to find the keyring unavailable may have waited up to
                // keyringTimeoutMs (5000 by default); it then answers from the file, and later
                // calls go there at once.
                FallBack("keyring unavailable");
                break;
        }
    }
    LoadFile();
    auto it = file_.find(key);
    if (it == file_.end()) return std::nullopt;
    return it->second;
}

void QtSecureStore::Set(const std::string& key, const std::string& value) {
    if (!fallback_) {
        switch (KeyringWrite(key, value)) {
            case Outcome::Done:
                return;
            case Outcome::NotFound:
            case Outcome::Failed:
                return;
            case Outcome::Unavailable:
                FallBack("keyring unavailable");
                break;
        }
    }
    // The existing entries must be in file_ before the new one is added, because SaveFile writes
    // the whole map and not just the changed key.
    LoadFile();
    file_[key] = value;
    SaveFile();
}

void QtSecureStore::Remove(const std::string& key) {
    // A leftover copy could still hold the secret being removed, so copies go first, whether the
    // entry itself is in the keyring or in the file.
    RemoveOrphanCopies();
    if (!fallback_) {
        switch (KeyringDelete(key)) {
            case Outcome::Done:
            case Outcome::NotFound:
            case Outcome::Failed:
                return;
            case Outcome::Unavailable:
                FallBack("keyring unavailable");
                break;
        }
    }
    LoadFile();
    // erase returns 0 for an unknown key, and the file is then left untouched.
    if (file_.erase(key)) SaveFile();
}

// Fills file_ at most once per object; after that the map serves the reads, so edits made to the
// file by another process are not noticed.
void QtSecureStore::LoadFile() const {
    if (loaded_) return;
    loaded_ = true;
    QFile f(QString::fromStdString(options_.fallbackFile.string()));
    if (!f.exists()) return;
    // Tighten a file whose mode was loosened behind our back.
    constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                             QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Done before the contents are read, and only when a group or other bit is set, so a file that
    // is already private is not touched.
    if (f.permissions() & kOthers) f.setPermissions(kOwnerOnly);
    if (!f.open(QIODevice::ReadOnly)) {
        Log::Error("SecureStore: cannot read the secrets file");
        return;
    }
    const QByteArray bytes = f.readAll();
    // With exceptions turned off, a syntax error yields a discarded value that is not an object.
    // Broken text, an empty file and valid JSON of another type such as a list therefore all take
    // the branch below.
    const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object()) {
        Log::Error("SecureStore: the secrets file is damaged; starting empty");
        return;
    }
    for (const auto& [k, v] : json.items()) {
        // get<std::string>() throws on another type, so such an entry is skipped and the rest
        // still load.
        if (!v.is_string()) continue;
        const std::string encoded = v.get<std::string>();
        const QByteArray raw =
            QByteArray::fromBase64(QByteArray(encoded.data(), qsizetype(encoded.size())));
        file_[k] = raw.toStdString();
    }
}

// Writes the whole map as one JSON object, the reverse of LoadFile: the value "hi" is stored as
// "aGk=" and decoded back on the next load.
bool QtSecureStore::SaveFile() const {
    nlohmann::json json = nlohmann::json::object();
    // Values as base64, so that any byte of a secret survives the JSON text.
    for (const auto& [k, v] : file_)
        json[k] = QByteArray(v.data(), qsizetype(v.size())).toBase64().toStdString();
    // By default dump throws on text that is not valid UTF-8. Base64 values are plain ASCII, so
    // the replacement can only affect keys.
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    QSaveFile f(QString::fromStdString(options_.fallbackFile.string()));
    if (!f.open(QIODevice::WriteOnly)) {
        Log::Error("SecureStore: cannot write the secrets file");
        return false;
    }
    // Owner-only before the first byte goes in; the rename keeps the mode.
    f.setPermissions(kOwnerOnly);
    // The result is not checked here because QSaveFile remembers a write error and commit() then
    // fails, leaving the previous file in place.
    f.write(text.data(), qint64(text.size()));
    if (!f.commit()) {
        Log::Error("SecureStore: cannot write the secrets file");
        return false;
    }
    return true;
}

}  // namespace nolvi
