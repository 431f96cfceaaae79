// Compiled by the api_header_light test, never linked: a file that only calls the web API
// client (and names its records) does not parse the JSON library.
#include "backend/APIManager.h"
#include "backend/records/APIDefDecl.h"

#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "backend/APIManager.h pulls in the JSON library"
#endif

namespace nolvi {
inline std::shared_ptr<APIDef::ServerStatus> NoStatus() {
    return nullptr;
}
inline std::string Quote(std::string_view body) {
    return APIManager::QuoteBody(body);
}
}  // namespace nolvi
