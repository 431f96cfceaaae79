#pragma once

#include <string>
#include <string_view>

namespace nolvi {

// The line with the values of token, password and secret keys replaced by "***": JSON, JSON
// escaped inside JSON strings, forms, queries and header lines. Other text stays as it is.
std::string RedactSecrets(std::string_view line);

}  // namespace nolvi
