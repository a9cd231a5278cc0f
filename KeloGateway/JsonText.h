#pragma once
// JSON string escaping for texts that come from outside (clickers, the application).

#include <string>
#include <string_view>

// Appends text as the contents of a JSON string (without the quotes): quote, backslash
// and control characters escaped; a byte that doesn't belong to a well-formed UTF-8
// character is read as Latin-1 and written as \u00XX, so the result is always valid.
void appendJsonString(std::string &out, std::string_view text);
