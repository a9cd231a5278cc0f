#pragma once
// The arguments of a web launch ("kelo://" address or the updater's relaunch argument): the "/"-separated
// key/value path parsed once, each value handed out at most once.

#include "core/VantryID.h"

#include <QMap>
#include <QString>

#include <optional>

// The keys the application consumes.
inline constexpr char kWebLaunchLoginKey[] = "login";
inline constexpr char kWebLaunchStartPollKey[] = "startpoll";
inline constexpr char kWebLaunchStartQuizKey[] = "startquiz";

class TWWebLaunchService {
public:
    using WebArgs = QMap<QString, QString>;

    // Parses "key/value/key/value...": parts are taken in pairs from the start (an odd last part is
    // dropped, empty parts count), keys and values are percent-decoded as UTF-8, the first value of
    // a key wins, and a pair that does not decode to valid UTF-8 is skipped. Without a path the
    // service holds no arguments.
    explicit TWWebLaunchService(const std::optional<QString> &url = std::nullopt);

    // The value of key, removed; nothing when the key is absent (or was consumed already).
    std::optional<QString> consumeValueForKey(const QString &key);
    // The one-time sign-in token.
    std::optional<QString> consumeLoginToken();
    // When "startpoll" is present: consumes it and "startquiz", and gives the course id it names
    // (nothing for text that is no identifier). Without "startpoll": nothing, and "startquiz" stays.
    std::optional<VantryID> consumeStartPollToken();
    // The same with "startquiz" and "startpoll" exchanged.
    std::optional<VantryID> consumeStartQuizToken();
    // Drops every remaining argument, so nothing of a failed web launch is used later.
    void consumeAll();

    // The arguments not yet consumed.
    const WebArgs &webArgs() const { return m_webArgs; }
    // Every argument as parsed; never changes.
    const WebArgs &originalWebArgs() const { return m_originalWebArgs; }

private:
    std::optional<VantryID> consumeCourseToken(const char *key, const char *otherKey);

    WebArgs m_webArgs;
    WebArgs m_originalWebArgs;
};
