#pragma once
// A live session's End Session as the program quits, for polling and quizzing alike. It is sent once (no one
// is left to answer a retry alert) and the quit goes on whatever the service says. A session whose end the
// service refuses or leaves unanswered, or that the program outlives (Quit Anyway, a signal at the bound), is
// handed to keep as a left session: ended over the service's REST door while the quit waits (said when that
// cannot be confirmed in time), else at the next start, which says so. Students could otherwise answer it for
// as long as the service keeps it open.

#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <functional>

class FacilitatorSocketApi;

namespace QuitSessionEnd {

// what names the session in the log ("session", "quizzing session"). keep and done are not called once owner
// is gone.
void send(QObject *owner, FacilitatorSocketApi &api, const QLoggingCategory &category, const QString &what,
    const std::function<void()> &keep, const std::function<void()> &done);

} // namespace QuitSessionEnd
