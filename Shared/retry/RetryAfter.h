#pragma once
// The wait a reply's Retry-After asks for, read one way by the client's changes and the base station's vote
// posts: delta seconds, or an HTTP date as the service must send it (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37
// GMT"), its weekday the date's own. Either waits at most the back-off's cap (the caller's); anything else
// asks for nothing. Standard C++ and the C library alone, for the gateway.

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace retry_after {

namespace detail {

    inline bool digits(std::string_view text)
    {
        return !text.empty()
            && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    }

    inline int number(std::string_view text)
    {
        int value = 0;
        for (const char c : text)
            value = value * 10 + (c - '0');
        return value;
    }

    // Seconds since the epoch of an IMF-fixdate, or nothing when the text is none.
    inline std::optional<long long> fixdateSeconds(std::string_view text)
    {
        static constexpr std::array<std::string_view, 7> kDays { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri",
            "Sat" };
        static constexpr std::array<std::string_view, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
        // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters, each in its place.
        if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' '
            || text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
            return std::nullopt;
        const auto day = std::find(kDays.begin(), kDays.end(), text.substr(0, 3));
        const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
        const std::string_view fields[] { text.substr(5, 2), text.substr(12, 4), text.substr(17, 2),
            text.substr(20, 2), text.substr(23, 2) };
        if (day == kDays.end() || month == kMonths.end()
            || !std::all_of(
                std::begin(fields), std::end(fields), [](std::string_view f) { return digits(f); }))
            return std::nullopt;
        std::tm when {};
        when.tm_mday = number(fields[0]);
        when.tm_mon = int(month - kMonths.begin());
        when.tm_year = number(fields[1]) - 1900;
        when.tm_hour = number(fields[2]);
        when.tm_min = number(fields[3]);
        // A leap second (HTTP's dates allow 60) is read as the second after the 59th.
        const bool leap = number(fields[4]) == 60;
        when.tm_sec = leap ? 59 : number(fields[4]);
        const std::tm asked = when;
        const time_t seconds = ::timegm(&when);
        // A day the month does not have, an hour past 23 and the like come back as another time; so does a
        // weekday that is not the date's.
        if (when.tm_mday != asked.tm_mday || when.tm_mon != asked.tm_mon || when.tm_year != asked.tm_year
            || when.tm_hour != asked.tm_hour || when.tm_min != asked.tm_min || when.tm_sec != asked.tm_sec
            || when.tm_wday != int(day - kDays.begin()))
            return std::nullopt;
        return static_cast<long long>(seconds) + (leap ? 1 : 0);
    }

} // namespace detail

// The milliseconds the value asks to wait (0 for a date past, the largest long for seconds too many to
// count), -1 for an empty or unreadable value. `now` is the time of the reply, for a date.
inline long milliseconds(std::string_view value, std::chrono::system_clock::time_point now)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    if (value.empty())
        return -1;
    if (detail::digits(value)) {
        // Seconds; a figure too long to count is a wait past any cap.
        if (value.size() > 9)
            return std::numeric_limits<long>::max();
        return long(detail::number(value)) * 1000;
    }
    const std::optional<long long> at = detail::fixdateSeconds(value);
    if (!at)
        return -1;
    const long long ahead
        = *at * 1000 - std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return ahead > 0 ? long(std::min<long long>(ahead, std::numeric_limits<long>::max())) : 0;
}

inline long milliseconds(std::string_view value)
{
    return milliseconds(value, std::chrono::system_clock::now());
}

} // namespace retry_after
