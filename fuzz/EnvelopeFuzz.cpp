// Reply bodies of the web API: the envelope with records inside, and the error texts read back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/APIDef.h"
#include "backend/APIManager.h"

using namespace nolvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    APIManager::CallResponse<std::shared_ptr<APIDef::ServerStatus>> status;
    TryParseRecord(body, status);
    APIManager::CallResponse<std::vector<APIManager::ServerOptions>> servers;
    TryParseRecord(body, servers);
    APIManager::CallResponse<Json, Json> any;
    TryParseRecord(body, any);
    APIManager::GetErrorAPIObject("API MANAGER: NON 200 response (401)  " + body);
    // Addresses come from the server list: the origin check reads them.
    APIManager::Origin(body);
    APIManager::SecureOrLoopbackUrl(body);
    APIManager::IsFullUrl(body);
    return 0;
}
