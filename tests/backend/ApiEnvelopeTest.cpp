// Reply envelopes whose values do or do not fit the caller's record, through the real client.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/PageManager.h"
#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "backend/ApiTestBase.h"
#include "platform/ui/Text.h"
#include "support/Harness.h"
#include "support/WebApiReplies.h"

namespace nolvi {
namespace {

using testing::AppHarness;
using testing::Envelope;
using testing::kServerDownText;
using testing::kUpdateText;
using testing::RouteServers;
using testing::TestHttp;
using Status = std::shared_ptr<APIDef::ServerStatus>;
using StatusType = APIDef::ServerStatus::StatusType;

// Shared start of the expected error texts; the tests add the status, a closing bracket, two
// spaces and the body.
const std::string kNon200 = "API MANAGER: NON 200 response (";

// Lets the same fixture collect records and plain numbers.
template <class T>
using Outcome = testing::CallOutcome<T>;

// Each Serve call is a complete run with its own boot, so one test can go through a whole table
// without state passing from row to row.
class ApiEnvelopeTest : public testing::ApiTestBase {
protected:
    // Serves body at HTTP 200 on path, calls it for a T and lets the reply arrive.
    template <class T>
    Outcome<T> Serve(const std::string& path, const std::string& body) {
        // Booting here restarts the request count, which is why exactly one request can be
        // expected below for every row.
        Boot(RouteServers, true);
        http().Route("GET", path, TestHttp::Reply{200, body});
        Outcome<T> out;
        CallInto(out, path);
        // The callbacks write into the local out, so the reply has to arrive before the function
        // returns its copy.
        h().Advance(0.5);
        EXPECT_EQ(http().CountTo(path), 1) << "an unreadable reply is not resent";
        return out;
    }
};

// The server/status record: what does not fit takes the error path with status 0 (and the body
// checks for 503 and 426); the leniencies kept still give a success.
TEST_F(ApiEnvelopeTest, AServerStatusThatDoesNotFitTakesTheErrorPath) {
    // A row describes either a success, with status -1 and perhaps a record, or an error, with the
    // status that its text must show.
    struct Case {
        const char* name;
        std::string body;
        int status;                      // -1: success; else the status in the error text
        std::optional<StatusType> read;  // success: the record's status, nullopt: no record
        // Compared only when a record arrived.
        int interval;
        std::string details;
        const char* popup;
    };
    // Neither value fits: "abc" is no number, and 1e300 is too large for the interval.
    const std::string garbledStatus =
        R"({"status":200,"message":"m","data":{"status":"abc","interval":1e300}})";
    // One value that does not fit makes the whole reply unreadable. The status then becomes 0 and
    // the details stay empty even where the body carries error_messages, as in the "status text"
    // row. Whole numbers written as text or as floats are still accepted: " 30 " reads as 30 and
    // 6e1 as 60.
    const std::vector<Case> cases = {
        // values that do not fit
        {"data text", Envelope(200, R"("garbage")"), 0, {}, 0, "", nullptr},
        {"data list", Envelope(200, "[1,2,3]"), 0, {}, 0, "", nullptr},
        {"data number", Envelope(200, "5"), 0, {}, 0, "", nullptr},
        {"status text",
         R"({"status":"abc","error_messages":"e","data":{"status":1}})",
         0,
         {},
         0,
         "",
         nullptr},
        {"status object", R"({"status":{"code":200},"error_messages":"e"})", 0, {}, 0, "", nullptr},
        {"status fraction", R"({"status":200.5,"data":null})", 0, {}, 0, "", nullptr},
        {"garbled server status", garbledStatus, 0, {}, 0, "", nullptr},
        {"enum text", Envelope(200, R"({"status":"Up"})"), 0, {}, 0, "", nullptr},
        {"enum out of range", Envelope(200, R"({"status":1e10})"), 0, {}, 0, "", nullptr},
        {"interval out of range",
         Envelope(200, R"({"status":1,"interval":1e300})"),
         0,
         {},
         0,
         "",
         nullptr},
        {"interval object", Envelope(200, R"({"status":1,"interval":{}})"), 0, {}, 0, "", nullptr},
        {"message object",
         R"({"status":200,"message":{"a":1},"data":null})",
         0,
         {},
         0,
         "",
         nullptr},
        {"timestamp text",
         R"({"status":200,"timestamp":"noon","data":null})",
         0,
         {},
         0,
         "",
         nullptr},
        {"details object for text",
         Envelope(400, "null", R"({"email":["taken"]})"),
         0,
         {},
         0,
         "",
         nullptr},
        // ... and the body checks of an unreadable reply still hold
        {"503 with garbage", Envelope(503, R"("garbage")"), 0, {}, 0, "", kServerDownText},
        {"426 with a list", Envelope(426, "[1]"), 0, {}, 0, "", kUpdateText},
        // what stays lenient
        {"numeric texts", Envelope(200, R"({"status":"1","interval":" 30 "})"), -1,
         StatusType::ServerUp, 30, "", nullptr},
        {"integral float", Envelope(201, R"({"status":2.0,"interval":6e1})"), -1,
         StatusType::ServerMaintenanceScheduled, 60, "", nullptr},
        {"status as text", R"({"status":"200","data":{"status":1}})", -1, StatusType::ServerUp, 0,
         "", nullptr},
        {"unknown and null keys", Envelope(200, R"({"status":1,"interval":null,"x":{"y":[]}})"), -1,
         StatusType::ServerUp, 0, "", nullptr},
        {"missing members", R"({"status":200,"data":{}})", -1, StatusType::ServerDown, 0, "",
         nullptr},
        {"null data", Envelope(200, "null"), -1, {}, 0, "", nullptr},
        {"number for the message",
         R"({"status":200,"message":5,"data":null})",
         -1,
         {},
         0,
         "",
         nullptr},
        {"number for details", Envelope(404, "null", "12"), 404, {}, 0, "12", nullptr},
        {"503 as text", Envelope(503, "null", R"("down")"), 503, {}, 0, "down", kServerDownText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = Serve<Status>("server/status", c.body);
        // Successes are marked by -1, because 0 is already the status of an unreadable reply.
        if (c.status < 0) {
            EXPECT_EQ(out.successes, 1);
            EXPECT_EQ(out.errors, 0);
            // Null data is a success without a record, while an empty object gives a record with
            // its defaults, ServerDown and interval 0. The assertion also guards the use of c.read
            // below.
            ASSERT_EQ(out.data != nullptr, c.read.has_value());
            if (out.data) {
                EXPECT_EQ(out.data->status, *c.read);
                EXPECT_EQ(out.data->interval, c.interval);
            }
        } else {
            EXPECT_EQ(out.successes, 0);
            EXPECT_EQ(out.errors, 1);
            // All bodies in the table are short enough to be quoted whole, so the text can be
            // compared exactly.
            EXPECT_EQ(out.errorText, kNon200 + std::to_string(c.status) + ")  " + c.body);
            EXPECT_EQ(out.details, c.details);
            // Callers read the status back out of the error text.
            auto back = APIManager::GetErrorAPIObject(out.errorText);
            // With status 0 the result is left unchecked, since the quoted body need not be a
            // readable envelope; a 404 text, for example, must give 404 back.
            if (c.status != 0) {
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(back->status, c.status);
            }
        }
        // The popup does not depend on the status in the error text: "503 with garbage" reports 0
        // and still shows the server-down text.
        EXPECT_EQ(Popup(), c.popup ? std::optional<std::string>(c.popup) : std::nullopt);
    }
}

// A whole-number payload: an object, a number out of range or a fraction does not fit.
TEST_F(ApiEnvelopeTest, AnIntPayloadTakesWholeNumbersOnly) {
    struct Case {
        // Raw JSON that is placed in the envelope as its data, so R"("12")" is a JSON text and
        // "12" a JSON number.
        const char* data;
        bool fits;
        // 0 for the rows that do not fit, because the Outcome then keeps its initial value.
        int read;
    };
    // 12, "12" and 12.0 all read as 12, and null is a success that gives 0. 1e10 is beyond a
    // 32-bit int, 2.5 has a fraction, and true is not taken as 1.
    for (const Case& c :
         {Case{"12", true, 12}, Case{R"("12")", true, 12}, Case{"12.0", true, 12},
          Case{"null", true, 0}, Case{R"({"x":1})", false, 0}, Case{"1e10", false, 0},
          Case{"2.5", false, 0}, Case{R"("twelve")", false, 0}, Case{"[12]", false, 0},
          Case{"true", false, 0}}) {
        SCOPED_TRACE(c.data);
        const std::string body = Envelope(200, c.data);
        // The path has no meaning of its own here; Serve routes whichever one it is given.
        auto out = Serve<int>("user/count", body);
        EXPECT_EQ(out.successes, c.fits ? 1 : 0);
        EXPECT_EQ(out.errors, c.fits ? 0 : 1);
        // Checked for both outcomes, so a refused value must not leak into the data either.
        EXPECT_EQ(out.data, c.read);
        EXPECT_EQ(out.errorText, c.fits ? "" : kNon200 + "0)  " + body);
    }
}

}  // namespace
}  // namespace nolvi
