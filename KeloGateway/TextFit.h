#pragma once
// Fitting texts into the station's byte-counted fields without ever cutting a UTF-8
// character in two. A byte that isn't part of a well-formed character counts as one.

#include <cstddef>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 character at the start of text (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0 when there is none there.
size_t utf8CharLength(std::string_view text);

// The longest start of text of at most maxBytes bytes that ends between two characters.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes);

// printf's "%-W.Ps" (left) or "%W.Ps" (right) with bytes for characters, but cut at a
// character boundary.
std::string fitField(std::string_view text, size_t width, size_t precision, bool leftAligned);

// Copies text, cut to size - 1 bytes at a character boundary, and a NUL into buffer.
// Writes nothing when size is 0.
void copyText(std::string_view text, char *buffer, size_t size);
