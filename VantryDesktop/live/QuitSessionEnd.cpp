#include "live/QuitSessionEnd.h"

#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "live/station/KeptStationVotes.h"
#include "realtime/FacilitatorSocketApi.h"
#include "service/RestResult.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

void QuitSessionEnd::send(QObject *owner, FacilitatorSocketApi &api, const QLoggingCategory &category,
    const QString &what, const std::function<void()> &keep, const std::function<void()> &done)
{
    qCInfo(category, "Ending the %s before the application quits", qUtf8Printable(what));
    // The program's end keeps a session whose end has had no answer by then (Quit Anyway, a signal at the
    // bound).
    const auto unanswered = std::make_shared<bool>(true);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, owner,
        [unanswered, keep, what, &category] {
            if (!std::exchange(*unanswered, false))
                return;
            qCWarning(category, "The %s's end was not answered before the program ended: kept",
                qUtf8Printable(what));
            keep();
        });
    const QString sessionId = api.sessionId().description();
    api.endSessionWithHandler(MainQueue::bound(owner,
        [unanswered, keep, done, what, &category, sessionId](const RestResult &, const VantryError &error) {
            *unanswered = false;
            // Ended: nothing of it is left for a next start (its record goes before the program ends).
            if (!error)
                KeptStationVotes::current().closed(sessionId);
            if (OutcomeUnknown::isOutcomeUnknown(error))
                qCWarning(category, "The %s's end before quitting was not confirmed: %s",
                    qUtf8Printable(what), qUtf8Printable(error.localizedDescription()));
            else if (error)
                qCWarning(category, "The %s did not end before quitting: %s", qUtf8Printable(what),
                    qUtf8Printable(error.localizedDescription()));
            if (error)
                keep();
            done();
        }));
}
