#pragma once

// A ride among riders: the road server's datagrams and users_info answers, scripted, and the
// riders list as the page shows it.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/Image.h"
#include "platform/ui/RecyclingList.h"
#include "platform/ui/Text.h"
#include "ride/CatXRiding.h"
#include "ride/RidingFixture.h"
#include "ride/UsersScroll.h"
#include "roads_events/Cat5Manager.h"

namespace nolvi::testing {

inline constexpr const char* kRiders = "MobileAPP/Pages/10-0/Content/RideExtras/RideList/Riders/";
inline constexpr const char* kList = "MobileAPP/Pages/10-0/Content/RideExtras/RideList/Riders/List";

// One rider as the road server's datagram carries it.
struct On {
    int id;
    int section;
    float l = 0;
    bool reversed = false;
    int rank = 0;
    std::uint32_t metres = 0;
    int power = 0;
    bool inactive = false;
};

inline void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A node file of n nodes, node i starting 10 m after node i - 1.
inline std::string NodeFile(int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) {
        text += i ? ",[" : "[";
        for (int c = 0; c < 28; ++c)
            text += (c ? "," : "") + std::to_string(c == 0 ? i : c == 21 ? 10 * i : 0);
        text += "]";
    }
    return text + "]";
}

class RidersFixture : public RidingFixture {
protected:
    // Enters a ride on road "alps" (type 0 ride, 1 race; shape 1 a loop) whose node file has
    // `nodes` nodes, answered after nodeDelay seconds (never when negative).
    void Enter(int type = 0, int shape = 1, int nodes = 100, double nodeDelay = 0,
               const std::string& rideId = "r1") {
        nlohmann::json road = Road(kRoadUuid, "alps", type);
        road["shape"] = shape;
        road["nodes_version"] = "3";
        h.platform().http().Route("GET", "roads/started", Roads({road}));
        h.platform().http().Route("GET", "road/get-nodes",
                                  nodeDelay < 0
                                      ? TestHttp::Reply::Never()
                                      : TestHttp::Reply(200, NodeFile(nodes)).After(nodeDelay));
        Report(kRoadUuid, true, rideId);
        ASSERT_TRUE(h.RunUntil([&] { return riding().IsCurrentlyRiding(); }, 3.0));
        for (const auto& s : h.platform().sockets().WebSockets())
            if (s != gatewaySocket && s->url().find("7100") != std::string::npos) road_ = s;
        ASSERT_TRUE(road_);
        h.StepFrames(2);
        waitNodes_ = nodeDelay == 0;
    }
    // The node file parses on a thread of its own: frames until its list is in.
    void WaitForNodes() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (roads().nodesDic->Count() == 0 && std::chrono::steady_clock::now() < until)
            h.StepFrames(1);
        ASSERT_GT(roads().nodesDic->Count(), 0u);
    }

    // The riders of the next datagrams (the user's own rider is kShortId).
    void Ride(std::vector<On> riders) {
        riders_ = std::move(riders);
        Send();
        if (waitNodes_) {
            waitNodes_ = false;
            ASSERT_NO_FATAL_FAILURE(WaitForNodes());
        }
    }
    void Send() {
        std::vector<std::uint8_t> b(11 + riders_.size() * 58, 0);
        Put(b, 0, ++stamp_, 8);
        b[8] = 1;  // rider data
        Put(b, 9, riders_.size(), 2);
        for (std::size_t i = 0; i < riders_.size(); ++i) {
            const On& r = riders_[i];
            const std::size_t at = 11 + i * 58;
            Put(b, at, static_cast<std::uint64_t>(r.id), 2);
            Put(b, at + 2, static_cast<std::uint64_t>(r.section) & 0xFFFF, 2);
            std::uint32_t bits;
            std::memcpy(&bits, &r.l, 4);
            Put(b, at + 4, bits, 4);
            // The distance's high byte carries the section's bits 16 to 23.
            Put(b, at + 20,
                (r.metres & 0xFFFFFFu) | ((static_cast<std::uint32_t>(r.section) >> 16) << 24), 4);
            b[at + 33] =
                static_cast<std::uint8_t>((r.reversed ? 0x04 : 0) | (r.inactive ? 0x10 : 0));
            Put(b, at + 34, static_cast<std::uint64_t>(r.power), 2);
            Put(b, at + 48, static_cast<std::uint64_t>(r.rank), 2);
        }
        ASSERT_TRUE(h.platform().sockets().LastUdp()->Deliver(b));
        h.StepFrames(1);
    }

    // The road server's users_info answer; a rider without a name is answered null.
    void Answer(const std::vector<int>& ids, const std::vector<int>& withheld = {},
                float weight = 75) {
        nlohmann::json payload = nlohmann::json::object();
        for (int id : ids) {
            const bool own = id == kShortId;
            const auto name = names.find(id);
            const auto country = countries.find(id);
            payload[std::to_string(id)] = {{"name", name != names.end() ? name->second
                                                    : own               ? "Me"
                                                          : "Rider " + std::to_string(id)},
                                           {"country", country != countries.end() ? country->second
                                                       : own                      ? "FR"
                                                                                  : "de"},
                                           {"userWeight", weight},
                                           {"uuid", own ? kUuid : "u-" + std::to_string(id)}};
        }
        for (int id : withheld) payload[std::to_string(id)] = nullptr;
        road_->ServerSend(nlohmann::json{{"type", "response"},
                                         {"timestamp", 1},
                                         {"request", "users_info"},
                                         {"status", 200},
                                         {"payload", payload}}
                              .dump(),
                          true);
        h.StepFrames(2);  // read at one frame, applied at the next
    }
    // Names for every rider of the datagrams, once a refresh has met them.
    void AnswerAll() {
        Refresh(1);
        std::vector<int> ids;
        for (const On& r : riders_) ids.push_back(r.id);
        Answer(ids);
    }

    // Refreshes of the list, the road server sending its datagram and ping answer meanwhile.
    void Refresh(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Send();
            road_->ServerSend(
                R"({"type":"response","timestamp":1,"request":"ping","status":200,"payload":{}})",
                true);
            h.Advance(CatXRiding::kRidersRefresh);
        }
    }

    RecyclingList& List() { return *h.Find(kList)->GetComponent<RecyclingList>(); }
    OptimizedScrollViews::Riding::UsersScroll& Users() { return *riding().usersScroll.Get(); }
    // The part of a shown row; nullptr when row i is not shown.
    template <class T>
    T* Part(int i, const char* path) {
        Node* row = List().RowFor(i);
        Node* part = row ? row->Find(path) : nullptr;
        return part ? part->GetComponent<T>() : nullptr;
    }
    // The names of the rows, as shown ("?" for a row scrolled out of view).
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (int i = 0; i < List().Count(); ++i) {
            const Text* name = Part<Text>(i, "Panel/Panel/name");
            out.push_back(name ? name->text : "?");
        }
        return out;
    }
    // The ids of each users_info request sent to the road server since `from`.
    std::vector<std::vector<std::string>> InfoRequests(std::size_t from = 0) {
        std::vector<std::vector<std::string>> out;
        const auto& sent = road_->sent();
        for (std::size_t i = from; i < sent.size(); ++i) {
            std::string text = sent[i].data;
            if (text.ends_with("|||")) text.resize(text.size() - 3);
            const auto json = nlohmann::json::parse(text, nullptr, false);
            if (json.is_discarded() || json.value("request", "") != "users_info") continue;
            out.push_back(json["payload"]["ids"].get<std::vector<std::string>>());
        }
        return out;
    }
    int MiddleIndex() { return List().IndexAt(0.5f); }

    // Names and country codes the road server gives; "Rider <id>" from "de" otherwise.
    std::map<int, std::string> names, countries;
    std::shared_ptr<TestWebSocket> road_;
    std::vector<On> riders_;
    std::uint64_t stamp_ = 5000;
    bool waitNodes_ = false;
};

}  // namespace nolvi::testing
