#include "JsonText.h"

#include "TextFit.h"

#include <cstdint>
#include <cstdio>

namespace {

void appendEscapedByte(std::string &out, uint8_t byte)
{
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
    out += escaped;
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    while (!text.empty()) {
        const auto c = static_cast<uint8_t>(text[0]);
        const size_t length = utf8CharLength(text);
        if (length == 0) {
            appendEscapedByte(out, c);
            text.remove_prefix(1);
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20)
                appendEscapedByte(out, c);
            else
                out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
}
