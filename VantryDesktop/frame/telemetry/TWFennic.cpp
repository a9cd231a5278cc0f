/*
 * Holds the run's telemetry session behind a mutex and forwards events and the user to it. Each
 * operation takes its own reference through current() and works on the session after the lock is
 * released, so a replacement on another thread cannot destroy it in mid-call. startSession() puts
 * a session in place, end() closes it but keeps it, and endSession() also takes it away. Events
 * arrive through fennicLogPayload(), which writes a shortened console line and passes the whole
 * payload on.
 */
#include "frame/telemetry/TWFennic.h"

#include "frame/telemetry/FennicSession.h"
#include "frame/telemetry/TWSFennicException.h"
#include "frame/telemetry/TelemetryLog.h"

#include "core/VantryJSON.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

constexpr char kZeroUserId[] = "00000000-0000-0000-0000-000000000000";

// The session is replaced on the main thread while the uncaught-exception path may log from
// another: the pointer is guarded, and each caller holds its own reference while it uses it.
std::mutex s_mutex;
std::shared_ptr<fennic::session> s_session;
bool s_observingTermination = false;

// The copy made under the lock keeps the session alive for the caller, even if startSession() or
// endSession() replaces the pointer meanwhile. Null means that there is no session.
std::shared_ptr<fennic::session> current()
{
    std::lock_guard lock(s_mutex);
    return s_session;
}

QString kindName(JsonValue::Kind kind)
{
    switch (kind) {
    case JsonValue::Kind::Bool:
        return QStringLiteral("Bool");
    case JsonValue::Kind::Integer:
        return QStringLiteral("Integer");
    case JsonValue::Kind::Real:
        return QStringLiteral("Real");
    case JsonValue::Kind::Dictionary:
        return QStringLiteral("Dictionary");
    case JsonValue::Kind::List:
        return QStringLiteral("List");
    case JsonValue::Kind::Date:
        return QStringLiteral("Date");
    default:
        return QStringLiteral("Value");
    }
}

TWSFennicException notAUuid(const QString &what)
{
    return TWSFennicException(QStringLiteral("UserId '%1' is not a UUID").arg(what));
}

} // namespace

void TWFennic::startSession(const QString &version)
{
    bool observe = false;
    {
        std::lock_guard lock(s_mutex);
        // Decided under the lock so that two starts cannot both connect to aboutToQuit. Without an
        // application object the flag stays false, and a later start can still connect.
        observe = !s_observingTermination && QCoreApplication::instance();
        s_observingTermination = s_observingTermination || observe;
        s_session = std::make_shared<fennic::session>(serverConfiguration(), version);
    }
    if (observe)
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { endSession(); });
    fennic::session::upload(fennic::session::kStartUploadDelaySecs);
}

void TWFennic::setUserID(const JsonValue &userId)
{
    const auto session = current();
    if (!session)
        return;
    switch (userId.kind()) {
    case JsonValue::Kind::Nothing:
        session->set_user_id(fennic::uuid::zero);
        return;
    case JsonValue::Kind::Identifier: {
        // The identifier's 16 bytes go over in their order, without a detour through text.
        const VantryID id = *userId.toIdentifier();
        std::array<uint8_t, 16> bytes;
        std::copy(id.bytes(), id.bytes() + 16, bytes.begin());
        session->set_user_id(fennic::uuid(bytes));
        return;
    }
    case JsonValue::Kind::String: {
        const QString text = userId.toString();
        // The zero text needs its own test: below, a zero result of parse() counts as a failure,
        // so clearing the user by text would raise the exception.
        if (text == QLatin1String(kZeroUserId)) {
            session->set_user_id(fennic::uuid::zero);
            return;
        }
        const fennic::uuid parsed = fennic::uuid::parse(text);
        if (parsed.isZero())
            throw notAUuid(text);
        session->set_user_id(parsed);
        return;
    }
    default:
        // For other kinds the reason carries the kind in place of the value: an integer gives
        // "UserId 'Integer' is not a UUID".
        throw notAUuid(kindName(userId.kind()));
    }
}

void TWFennic::logEvent(const QString &name, const JsonDictPtr &payload)
{
    if (const auto session = current())
        session->log_event(name, payload);
}

void TWFennic::end()
{
    // The pointer stays set, so sessionID() and userID() still answer after this.
    if (const auto session = current())
        session->end();
}

void TWFennic::endSession()
{
    // The pointer is taken out under the lock and the session ended outside it, so that writing
    // its file does not hold up threads that log. A second call finds null and does nothing.
    std::shared_ptr<fennic::session> session;
    {
        std::lock_guard lock(s_mutex);
        session.swap(s_session);
    }
    if (session)
        session->end();
}

void TWFennic::stopUploads()
{
    fennic::session::stop_uploads();
}

std::optional<fennic::uuid> TWFennic::sessionID()
{
    if (const auto session = current())
        return session->session_id();
    return std::nullopt;
}

std::optional<fennic::uuid> TWFennic::userID()
{
    if (const auto session = current())
        return session->user_id();
    return std::nullopt;
}

QString fennicApplicationContext(int line, const char *function)
{
    return QStringLiteral("%1 %2\n").arg(line).arg(QString::fromUtf8(function));
}

QString fennicConsoleLine(const char *logPrefix, const JsonDictPtr &payload)
{
    constexpr qsizetype kTextLimit = 120;
    QStringList parts;
    // Trimming comes first, so a leading line break does not count as the end of the first line.
    // "Failed\nat send" becomes "Failed…"; a single line of 120 characters stays whole, while one
    // of 121 normally becomes its first 120 and the ellipsis.
    const auto text = [](QString value) {
        value = value.trimmed();
        const auto lineBreak
            = std::find_if(value.cbegin(), value.cend(), [](QChar c) { return c == u'\n' || c == u'\r'; });
        const qsizetype lineEnd = lineBreak == value.cend() ? -1 : lineBreak - value.cbegin();
        // Noted before the text is shortened, because afterwards its size no longer tells whether
        // something was removed.
        const bool cut = lineEnd >= 0 || value.size() > kTextLimit;
        if (lineEnd >= 0)
            value.truncate(lineEnd);
        // Never half of a surrogate pair, which would go out as a lone half.
        if (value.size() > kTextLimit)
            value.truncate(value.at(kTextLimit - 1).isHighSurrogate() ? kTextLimit - 1 : kTextLimit);
        return cut ? value + QStringLiteral("…") : value;
    };
    if (payload != nullptr) {
        for (const QString &key : payload->keys()) {
            const JsonValue value = payload->value(key);
            QString shown;
            // Containers are recognised before the text branch, which would otherwise write out
            // their whole JSON. A list of three under "resource" and the text "poll" under
            // "method" give "resource=[3 items] method=poll".
            if (const JsonListPtr list = value.toList())
                shown = QStringLiteral("[%1 items]").arg(list->size());
            else if (value.toDictionary() != nullptr)
                shown = QStringLiteral("{…}");
            else
                shown = text(value.isString() ? value.toString() : VantryJSON::toJSON(value));
            parts << QStringLiteral("%1=%2").arg(key, shown);
        }
    }
    // A null or empty payload gives the prefix and one space.
    return QString::fromUtf8(logPrefix) + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
}

void fennicLogPayload(const char *eventName, const char *logPrefix, const JsonDictPtr &payload)
{
    // When the category's info messages are switched off, the line is not even built; the event
    // goes to the session all the same.
    qCInfo(lcKeloTelemetry).noquote() << fennicConsoleLine(logPrefix, payload);
    TWFennic::logEvent(QString::fromLatin1(eventName), payload);
}
