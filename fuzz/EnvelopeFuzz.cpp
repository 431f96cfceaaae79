// Reply bodies of the web API: the envelope with records inside, and the error texts read back.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "backend/APIDef.h"
#include "backend/APIManager.h"
#include "platform/Url.h"

using namespace nolvi;

namespace {

// A read either fits, and then what it wrote reads back the same, or fails with a reason.
template <class T>
void CheckRead(const std::string& body) {
    T v;
    std::string why;
    if (!TryParseRecord(body, v, &why)) {
        if (why.empty()) std::abort();
        return;
    }
    const std::string written = WriteRecord(v).dump();
    T back;
    if (!TryParseRecord(written, back) || WriteRecord(back).dump() != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    CheckRead<APIManager::CallResponse<std::shared_ptr<APIDef::ServerStatus>>>(body);
    CheckRead<APIManager::CallResponse<std::vector<APIManager::ServerOptions>>>(body);
    CheckRead<APIManager::CallResponse<int>>(body);
    APIManager::CallResponse<Json, Json> any;
    TryParseRecord(body, any);
    APIManager::GetErrorAPIObject("API MANAGER: NON 200 response (401)  " + body);
    // Addresses come from the server list: the URL rules read them.
    url::Parse(body);
    url::IsSecureOrLoopback(body);
    APIManager::IsFullUrl(body);
    return 0;
}
