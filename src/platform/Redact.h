#pragma once

#include <string>
#include <string_view>

namespace nolvi {

// The line with the values of secret keys replaced by "***". The key names are one list
// (token, password, pwd, pass, secret, api_key, authorization, cookie, session, jwt, and a
// uuid beside a token), matched inside longer identifiers ("access_token", "stravaToken").
// Redaction follows the text's structure where it has one: JSON members (also escaped inside
// JSON strings, and with array or object values), URL user-info and query values, header
// values (the credentials of an Authorization header, a whole Cookie header), key[...]= forms;
// the same again on the percent-decoded text. Words of prose stay as they are.
std::string RedactSecrets(std::string_view line);

// RedactSecrets, then without control characters (C0, DEL, C1) and with bytes that are no
// UTF-8 shown as U+FFFD: what may go to a terminal.
std::string PrintableLine(std::string_view line);

}  // namespace nolvi
