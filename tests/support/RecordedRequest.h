#pragma once

#include <string>

#include "platform/Http.h"

namespace nolvi::testing {

// A request the app sent through the test HTTP client, with readers for its parts.
struct RecordedRequest {
    HttpRequest request;
    double sentAt = 0;  // virtual seconds since the platform was made

    const std::string& Method() const { return request.method; }
    const std::string& Url() const { return request.url; }
    // The URL's path without its leading "/" and without the query.
    std::string Path() const;
    // A query parameter, percent-decoded; empty when absent.
    std::string Query(const std::string& key) const;
    bool HasQuery(const std::string& key) const;
    // A form field; empty when absent.
    std::string Form(const std::string& key) const;
    bool HasForm(const std::string& key) const;
    // A header by case-insensitive name; empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

}  // namespace nolvi::testing
