// Every window the gallery registers, with a change made in it that the service holds: the window says it is
// still sending, on a line inside it and above its content, and the line goes once the service answers. The
// windows are the gallery's, so a window registered later is covered without being named here.
#include "CredentialedApi.h"
#include "FakeService.h"
#include "GalleryFields.h"

#include "service/RestChangesInFlight.h"
#include "widgets/TWAlertFocusReturn.h"
#include "widgets/TWSendingNotice.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The child widget drawn over the others: the last one in stacking order.
const QWidget *topChild(const QWidget *window)
{
    const QObjectList &children = window->children();
    for (auto each = children.crbegin(); each != children.crend(); ++each)
        if (auto *widget = qobject_cast<const QWidget *>(*each); widget && !widget->isWindow())
            return widget;
    return nullptr;
}

} // namespace

TEST(StillSending, EveryGalleryWindowSaysSoWhileAChangeMadeInItWaits)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    FakeService service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << qPrintable(error);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString course = QStringLiteral("5D4C3B2A-1F0E-4D9C-8B7A-695847362514");
    const QString path = QStringLiteral("/vantry/v1/course/participant/block/") + course;
    service.script(QStringLiteral("POST"), path, FakeReply::json(200, R"({"userList":[]})"));
    const auto api
        = credentialedApi(service, QStringLiteral("1E2D3C4B-5A69-4788-9A0B-1C2D3E4F5A6B"), QDir(dir.path()));
    QObject owner;
    // No moment: the walk waits for the line, not for time.
    TWSendingNotice::install(&owner, 0ms);
    const QString line = QString::fromUtf8(kStillSendingMessage).arg(QStringLiteral("block students"));

    QStringList faults;
    int walked = 0;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        const std::unique_ptr<QWidget> shown = gallery_fields::shownEntry(entry);
        if (!shown)
            continue;
        // The splash screen shows before the instructor works anywhere.
        if (!TWAlertFocusReturn::isWorkWindow(shown.get()))
            continue;
        const QString where = ScreenGallery::fileName(entry);
        shown->activateWindow();
        if (!QTest::qWaitForWindowActive(shown.get()))
            continue;
        ++walked;
        service.freeze();
        bool answered = false;
        api->blockStudentsWithStudentIds(JsonList::create({ QStringLiteral("s1") }), course,
            [&answered](
                const KeloCourseBlockingStudentsResponseV1Ptr &, const VantryError &) { answered = true; });
        if (!waitUntil([&] { return TWSendingNotice::textIn(shown.get()) == line; }, 30s)) {
            faults << where + QStringLiteral(": no line");
        } else {
            const QLabel *label = nullptr;
            for (const QLabel *each : shown->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                if (each->isVisible() && each->toolTip() == line)
                    label = each;
            if (label == nullptr || !shown->rect().contains(label->geometry()))
                faults << where + QStringLiteral(": the line is not inside the window");
            else if (topChild(shown.get()) != label)
                faults << where + QStringLiteral(": the line is under the window's content");
        }
        service.thaw();
        if (!waitUntil([&] { return answered; }, 30s))
            faults << where + QStringLiteral(": not answered");
        else if (!TWSendingNotice::textIn(shown.get()).isEmpty())
            faults << where + QStringLiteral(": the line stays once answered");
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_GE(walked, 100) << "the gallery's windows were reached";
    EXPECT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }, 30s));
}
