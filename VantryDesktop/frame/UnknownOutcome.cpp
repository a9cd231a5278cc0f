#include "frame/UnknownOutcome.h"

#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "records/KeloSessionInfoV2.h"
#include "records/KeloSessionV2.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/RestRequestService.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUnknownOutcome, "kelo.session.outcome")

namespace UnknownOutcome {

bool isUnanswered(const VantryError &error)
{
    return OutcomeUnknown::isOutcomeUnknown(error) || error.domain() == QLatin1String(kTransportErrorDomain);
}

void whetherSessionEnded(QObject *context, const std::shared_ptr<FacilitatorCredentialedRestApi> &api,
    const VantryID &sessionId, const std::function<void(bool ended)> &done)
{
    if (!api || !context)
        return;
    api->sessionInfoWithSessionId(sessionId,
        MainQueue::bound(context,
            [context, api, sessionId, done](
                const std::shared_ptr<KeloSessionInfoV2> &info, const VantryError &error) {
                if (error && !isUnanswered(error)) {
                    qCWarning(lcUnknownOutcome, "The service refused to say whether session %s ended: %s",
                        qUtf8Printable(sessionId.description()),
                        qUtf8Printable(error.localizedDescription()));
                    done(false);
                    return;
                }
                if (error || !info || !info->session()) {
                    qCInfo(lcUnknownOutcome,
                        "The service did not say whether session %s ended (%s); asking again",
                        qUtf8Printable(sessionId.description()),
                        qUtf8Printable(error.localizedDescription()));
                    QTimer::singleShot(kAskAgainDelay, context, [context, api, sessionId, done] {
                        whetherSessionEnded(context, api, sessionId, done);
                    });
                    return;
                }
                done(info->session()->endDate().has_value());
            }));
}

} // namespace UnknownOutcome
