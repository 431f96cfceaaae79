#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/RecordDecl.h"
#include "platform/Routine.h"
#include "platform/SingleInstance.h"

namespace nolvi {

// Small typed values of the logged-in rider kept on the server ("app-config"), so that they
// follow the rider from device to device. Its own small HTTP path beside the web API client:
// the session headers only, no resend, no popups, no 401 handling. Every operation reports
// through its callbacks from the frame loop, once; a request without a reply within 10 s of
// frame time ends with Error.
class RiderPrefs : public Component, public SingleInstance<RiderPrefs> {
public:
    // The type name that travels with a value of type T.
    template <class T>
    static constexpr const char* parseType() {
        if constexpr (std::is_same_v<T, int>)
            return "int";
        else if constexpr (std::is_same_v<T, std::string>)
            return "string";
        else if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else if constexpr (std::is_same_v<T, float>)
            return "float";
        else
            return "none";
    }

    // One stored preference as the server returns it.
    template <class T>
    struct dataBaseClass {
        std::string key;
        std::string type;
        T value{};
        NOLVI_RECORD(dataBaseClass, key, type, value);
    };

    // One key of a list request, with the caller's default for it.
    template <class T>
    struct dataGETListElement {
        std::string key;
        std::string type = parseType<T>();
        T default_val{};
        NOLVI_RECORD(dataGETListElement, key, type, default_val);
    };

    // The reply to a single GET or a POST.
    template <class T, class E = std::string>
    struct RiderPrefsResponse {
        int status = 0;
        E message{};
        int timestamp = 0;
        std::shared_ptr<dataBaseClass<T>> data;
        NOLVI_RECORD(RiderPrefsResponse, status, message, timestamp, data);
    };

    // The reply to a DELETE: the envelope without data.
    template <class E = std::string>
    struct RiderPrefsStatusResponse {
        int status = 0;
        E message{};
        int timestamp = 0;
        NOLVI_RECORD(RiderPrefsStatusResponse, status, message, timestamp);
    };

    // The reply to a list GET.
    template <class T, class E = std::string>
    struct RiderPrefsResponseList {
        int status = 0;
        E message{};
        int timestamp = 0;
        std::optional<std::vector<dataBaseClass<T>>> data;
        NOLVI_RECORD(RiderPrefsResponseList, status, message, timestamp, data);
    };

    // An empty text: no rider was logged in.
    using Error = std::function<void(const std::string&)>;
    using Done = std::function<void()>;
    template <class T>
    using Got = std::function<void(T)>;
    template <class T>
    using GotList = std::function<void(std::optional<std::vector<dataBaseClass<T>>>)>;

    static constexpr double kTimeLimit = 10.0;

    static RiderPrefs* _instance() { return instance; }

    static void GetInt(const std::string& key, int defaultVal, Got<int> success, Error error);
    static void SetInt(const std::string& key, int val, Done success, Error error);
    static void DeleteInt(const std::string& key, Done success, Error error);
    static void GetString(const std::string& key, const std::string& defaultVal,
                          Got<std::string> success, Error error);
    static void SetString(const std::string& key, const std::string& val, Done success,
                          Error error);
    static void GetFloat(const std::string& key, float defaultVal, Got<float> success, Error error);
    static void SetFloat(const std::string& key, float val, Done success, Error error);
    static void GetBool(const std::string& key, bool defaultVal, Got<bool> success, Error error);
    static void SetBool(const std::string& key, bool val, Done success, Error error);
    // Clears every preference of the rider; `key` is not used.
    static void DeleteAll(const std::string& key, Done success, Error error);
    template <class T>
    static void GetListOfValues(std::vector<dataGETListElement<T>> data, GotList<T> success,
                                Error error) {
        DoGETListCall<T>(std::move(data), std::move(success), std::move(error));
    }

    // The generic routines behind the typed operations.
    template <class T>
    static void DoGETCall(const std::string& key, T defaultVal, Got<T> success, Error error);
    template <class T>
    static void DoSETCall(const std::string& key, const T& val, Done success, Error error);
    template <class T>
    static void DoDELETECall(const std::string& key, Done success, Error error);
    static void DoDELETEALLCall(Done success, Error error);
    template <class T>
    static void DoGETListCall(std::vector<dataGETListElement<T>> data, GotList<T> success,
                              Error error);

    // The text a value travels as in a query.
    static std::string ValueText(int v);
    static std::string ValueText(bool v);
    static std::string ValueText(float v);
    static std::string ValueText(const std::string& v);
    // "app-config?key=K&type=T", with "&value=V" when a value is given.
    static std::string KeyQuery(const std::string& key, const char* type,
                                const std::optional<std::string>& value = std::nullopt);
    // The list request's "configs" text: a compact JSON array, members in record order.
    template <class T>
    static std::string ListJson(const std::vector<dataGETListElement<T>>& data);
    static std::string ListPath(const std::string& json);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // Reads a reply body that came with an HTTP status below 400 and runs the one callback;
    // false when the body is not the operation's reply record.
    using ReplyHandler = std::function<bool(std::string_view body, std::string* why)>;

    // Sends method to path on the chosen API, or calls Error at once (no rider logged in, or no
    // API address yet). `list` marks the list GET, which logs its transport failures.
    static void Start(const std::string& method, const std::string& path, bool list,
                      ReplyHandler reply, Error error);
    Routine Exchange(std::string method, std::string url, std::string path, bool list,
                     ReplyHandler reply, Error error);
};

}  // namespace nolvi
