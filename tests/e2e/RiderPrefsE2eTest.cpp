// The rider's preferences kept by the simulator over real HTTP: the launch count read and
// written back one higher, the checklist read as a list, deletes, and the server's errors.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/RiderPrefs.h"
#include "e2e/E2eHarness.h"
#include "sim/Simulator.h"

namespace nolvi::e2e {
namespace {

// What one operation reported.
template <class T>
struct Result {
    std::optional<T> value;
    bool done = false;
    std::optional<std::string> error;
    bool Ended() const { return value || done || error; }
};

class RiderPrefsE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.LogIn());
        // The login reads the checklist; the tests start once that read is answered.
        ASSERT_TRUE(h.RunUntil([&] { return h.Sim().lastRequest("app-config/list").has_value(); }));
        h.RunFor(0.5);
    }

    int GetInt(const std::string& key, int defaultVal) {
        Result<int> r;
        RiderPrefs::GetInt(
            key, defaultVal, [&](int v) { r.value = v; },
            [&](const std::string& e) { r.error = e; });
        EXPECT_TRUE(h.RunUntil([&] { return r.Ended(); }));
        EXPECT_FALSE(r.error) << *r.error;
        return r.value.value_or(-1000);
    }
    // Runs a write or delete; the error text, or none when it succeeded.
    std::optional<std::string> Run(
        const std::function<void(RiderPrefs::Done, RiderPrefs::Error)>& op) {
        Result<int> r;
        op([&] { r.done = true; }, [&](const std::string& e) { r.error = e; });
        EXPECT_TRUE(h.RunUntil([&] { return r.Ended(); }));
        return r.error;
    }
    std::optional<QJsonObject> Stored(const QString& key) {
        return h.Sim().web().storedPref(sim::WebApi::kDemoEmail, key);
    }

    E2eHarness h;
};

TEST_F(RiderPrefsE2eTest, TheLaunchCountIsReadAndWrittenBackOneHigher) {
    const int launches = GetInt("applaunch", 0);
    EXPECT_EQ(launches, 3) << "the demo rider's count";
    EXPECT_EQ(Run([&](auto done, auto error) {
                  RiderPrefs::SetInt("applaunch", launches + 1, done, error);
              }),
              std::nullopt);
    EXPECT_EQ(GetInt("applaunch", 0), 4);
    const auto stored = Stored("applaunch");
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["value"].toInt(), 4);
    EXPECT_EQ((*stored)["type"].toString(), "int");

    const auto sent = h.Sim().lastRequest("app-config");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->kind, "GET");
    EXPECT_EQ(sent->queryItem("key"), "applaunch");
    EXPECT_EQ(sent->queryItem("type"), "int");
    EXPECT_FALSE(sent->header("uuid").isEmpty());
    EXPECT_FALSE(sent->header("token").isEmpty());
}

// The checklist's list: each key as stored, else its default, in the order asked; the values
// live as long as the simulator, per rider, and go with a delete.
TEST_F(RiderPrefsE2eTest, TheChecklistListAndTheDeletes) {
    using Element = RiderPrefs::dataGETListElement<bool>;
    using List = std::optional<std::vector<RiderPrefs::dataBaseClass<bool>>>;
    auto list = [&] {
        Result<List> r;
        RiderPrefs::GetListOfValues<bool>(
            {Element{"Dicovery1Completed", "bool", true},
             Element{"Dicovery2Completed", "bool", false},
             Element{"Dicovery3Completed", "bool", false}},
            [&](List v) { r.value = std::move(v); }, [&](const std::string& e) { r.error = e; });
        EXPECT_TRUE(h.RunUntil([&] { return r.Ended(); }));
        std::string out;
        if (r.value && *r.value)
            for (const auto& item : **r.value)  // the item's number and its state
                out += item.key.substr(8, 1) + (item.value ? "+" : "-");
        return out;
    };
    EXPECT_EQ(list(), "1+2-3-");
    EXPECT_EQ(Run([](auto done, auto error) {
                  RiderPrefs::SetBool("Dicovery3Completed", true, done, error);
              }),
              std::nullopt);
    EXPECT_EQ(h.Sim().lastRequest("app-config")->queryItem("value"), "True");
    EXPECT_EQ(list(), "1+2-3+");

    EXPECT_EQ(Run([](auto done, auto error) { RiderPrefs::DeleteInt("applaunch", done, error); }),
              std::nullopt);
    EXPECT_EQ(GetInt("applaunch", 9), 9) << "a missing key gives the default";
    EXPECT_EQ(Run([](auto done, auto error) { RiderPrefs::DeleteInt("applaunch", done, error); }),
              std::optional<std::string>("Config not found"));
    EXPECT_EQ(Run([](auto done, auto error) { RiderPrefs::DeleteAll("any", done, error); }),
              std::nullopt);
    EXPECT_EQ(list(), "1+2-3-");
    EXPECT_FALSE(Stored("Dicovery3Completed"));
}

// An envelope error: a read gives the default, a write the server's message.
TEST_F(RiderPrefsE2eTest, EnvelopeErrorsOfTheServer) {
    h.Sim().web().setPrefsError(500, "Server error", 2);
    EXPECT_EQ(GetInt("applaunch", 11), 11);
    EXPECT_EQ(Run([](auto done, auto error) { RiderPrefs::SetInt("applaunch", 1, done, error); }),
              std::optional<std::string>("Server error"));
    EXPECT_EQ(GetInt("applaunch", 11), 3) << "the hook is spent; nothing was stored";
}

}  // namespace
}  // namespace nolvi::e2e
