/*
 * Keeps the on and off states of three mutually exclusive toolbar buttons and carries out the
 * gradebook launch. A launch shows the dashboard's progress indicator, asks the service for a
 * token, hides the indicator when the reply comes, and then opens the built address in the browser
 * or shows an alert. The course is read from the dashboard model when the reply arrives, not when
 * the launch was asked for. The alert turns the dashboard's controls off by a notification, and
 * its button turns them on again.
 */
#include "dashboard/TWDashboardToolbarModel.h"

#include "dashboard/CourseDictionary.h"
#include "dashboard/DashboardLog.h"

#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "widgets/TWAlertWindowController.h"

#include "alerts/UrlOpener.h"
#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"
#include "service/FacilitatorCredentialedRestApi.h"

namespace {
QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}
} // namespace

TWDashboardToolbarModel::TWDashboardToolbarModel(TWDashboardModel *dashboardModel, QObject *parent)
    : QObject(parent)
    , m_dashboardModel(dashboardModel)
{
    qCDebug(lcKeloDashboard, "%d %s %s", __LINE__, Q_FUNC_INFO, "created");
}

TWDashboardToolbarModel::~TWDashboardToolbarModel()
{
    qCDebug(lcKeloDashboard, "%d %s %s", __LINE__, Q_FUNC_INFO, "released");
}

void TWDashboardToolbarModel::setCourseButtonState(int state)
{
    setButtonState(m_courseButtonState, state);
}

void TWDashboardToolbarModel::setSessionHistoryButtonState(int state)
{
    setButtonState(m_sessionHistoryButtonState, state);
}

void TWDashboardToolbarModel::setRosterButtonState(int state)
{
    setButtonState(m_rosterButtonState, state);
}

// The state parameter refers to one of the three members, so it must be written after all three
// are cleared. With "Course" at 1, turning "Roster" on gives 0, 0, 1; turning "Roster" off again
// gives 0, 0, 0, with no button on. The signal goes out even when no value changed.
void TWDashboardToolbarModel::setButtonState(int &state, int value)
{
    if (value == 1) {
        m_courseButtonState = 0;
        m_sessionHistoryButtonState = 0;
        m_rosterButtonState = 0;
    }
    state = value;
    emit buttonStatesChanged();
}

void TWDashboardToolbarModel::loadAutologinToken(
    FacilitatorCredentialedRestApi &api, const QString &webInstructorLaunch)
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kShowDashboardProgressIndicatorNotification), this);
    api.autoLoginTokenWithHandler(MainQueue::bound(
        this, [this, webInstructorLaunch](const std::optional<VantryID> &token, const VantryError &error) {
            // Hidden before the error is looked at, so both outcomes take the indicator down. It
            // must also come before the alert: the dashboard answers this notification by enabling
            // its controls, and the alert then has to turn them off.
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(kHideDashboardProgressIndicatorNotification), this);
            if (error) {
                KeloFennicHttpErrorPayload payload(error);
                payload.setLogInfo(QString::asprintf("%d %s\n", __LINE__, "autoLoginTokenWithHandler"));
                KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
                showGradebookErrorAlert();
                return;
            }
            tokenArrived(token, webInstructorLaunch);
        }));
}

void TWDashboardToolbarModel::tokenArrived(
    const std::optional<VantryID> &token, const QString &webInstructorLaunch)
{
    // The token signs the instructor in: it never goes to the log.
    qCInfo(lcKeloDashboard, "autologinToken %s", token ? "received" : "missing");
    const QString courseId = selectedCourseId();
    if (!token || courseId.isEmpty()) {
        qCWarning(lcKeloDashboard, "The gradebook cannot open: %s",
            token ? "no course is selected" : "the reply holds no token");
        showGradebookErrorAlert();
        return;
    }
    const QString address = gradebookLaunchAddress(webInstructorLaunch, token->description(), courseId);
    if (!UrlOpener::current().openUrl(QUrl(address)))
        qCWarning(lcKeloDashboard, "The gradebook address could not be opened");
}

QString TWDashboardToolbarModel::gradebookLaunchAddress(
    const QString &webInstructorLaunch, const QString &token, const QString &courseId)
{
    // The three-argument form fills all places in one pass, so a "%2" inside the first text is not
    // taken for a placeholder. For example "base#/", "AB" and "C1" give
    // "base#/launch/ab?=gradebook&courseId=c1".
    return QString::fromLatin1(kGradebookLaunchFormat)
        .arg(webInstructorLaunch, token.toLower(), courseId.toLower());
}

// The selected course's id, or an empty text when no course of the selected list is selected.
QString TWDashboardToolbarModel::selectedCourseId() const
{
    if (m_dashboardModel == nullptr)
        return {};
    const CourseDictionaryList courses = m_dashboardModel->isActiveCourseSelected()
        ? m_dashboardModel->activeCourses()
        : m_dashboardModel->archivedCourses();
    const int index = m_dashboardModel->selectedCourseIndex();
    // The index counts within the selected list only. It is -1 when nothing is selected, and a
    // list that has shrunk can leave it past the end; both give the empty id that tokenArrived
    // answers with the alert.
    if (index < 0 || index >= courses.size())
        return {};
    return CourseDictionary::identifier(courses.at(index));
}

void TWDashboardToolbarModel::showGradebookErrorAlert()
{
    postControlsEnabled(false);
    // An alert left from an earlier failure goes first, so the model holds one at most.
    dismissAlert();
    m_alertWindowController
        = std::make_unique<TWAlertWindowController>(QString::fromLatin1(kAutologinTokenLoadErrorAlertWindow),
            localized(kGradebookErrorTitle), localized(kGradebookErrorMessage),
            localized(kGradebookErrorHyperlink), localized(kGradebookErrorAfterHyperlink));
    // The button's action may outlive this model, so it holds a guarded pointer and does nothing
    // once the model is gone.
    QPointer<TWDashboardToolbarModel> model(this);
    m_alertWindowController->addDefaultButtonWithTitle(localized(kGradebookErrorOk), [model] {
        if (model == nullptr)
            return;
        model->dismissAlert();
        model->postControlsEnabled(true);
    });
    ModalSession::showApplicationModal(m_alertWindowController->window());
}

// Closes the alert; the controller goes once its button's click has returned.
void TWDashboardToolbarModel::dismissAlert()
{
    if (!m_alertWindowController)
        return;
    if (QWidget *window = m_alertWindowController->window())
        window->close();
    m_alertWindowController.release()->deleteLater();
}

void TWDashboardToolbarModel::postControlsEnabled(bool enabled)
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDashboardControlsShouldBeEnabledNotification), this,
        { { QString::fromLatin1(kDashboardControlsEnabledKey), enabled } });
}
