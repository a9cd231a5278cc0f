// The base station's alerts in the screenshot gallery: an end whose wait ran out with votes held (wait
// longer or end now), the votes the service did not count, and Cancel on the reconnect panel with votes
// still waiting.
#include "live/station/StationVotes.h"

#include "gallery/ScreenGallery.h"

namespace {

std::unique_ptr<QWidget> presented(const Alert &alert)
{
    return ScreenGallery::presentedAlert(alert);
}

const ScreenGallery::Registration held(QStringLiteral("StationVotes"),
    QStringLiteral("votes-held-at-the-end"), [] { return presented(StationVotes::votesHeldAlert(14)); });
const ScreenGallery::Registration notCounted(QStringLiteral("StationVotes"),
    QStringLiteral("votes-not-counted"), [] { return presented(StationVotes::votesNotCountedAlert(3)); });
const ScreenGallery::Registration leaving(QStringLiteral("StationVotes"),
    QStringLiteral("leaving-with-votes-waiting"),
    [] { return presented(StationVotes::leaveWithHeldVotesAlert(18)); });

} // namespace
