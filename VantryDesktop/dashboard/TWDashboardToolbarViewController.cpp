/*
 * Builds the strip with the three panel buttons and the gradebook link, and turns clicks into
 * model state and notifications. A press sets the model's state, shows all three buttons from that
 * state and then posts its notification, on which the dashboard window switches panels. The link
 * takes a round trip: its click posts a request, and the dashboard answers by handing over its
 * current model and calling loadAutologinToken, which passes the signed-in service and the launch
 * address to the toolbar model.
 */
#include "dashboard/TWDashboardToolbarViewController.h"

#include "dashboard/DashboardLog.h"

#include "frame/TWDependencyResolver.h"
#include "widgets/TWColor.h"
#include "widgets/TWWindowControllerBase.h"

#include "bundle/Localizer.h"
#include "notifications/NotificationCenter.h"

#include <QResizeEvent>

namespace {

constexpr int kToolbarHeight = 30;
constexpr int kButtonWidth = 125;
// Wide enough for the three buttons: the last one starts at 280 and ends at 280 + 125 = 405.
constexpr int kButtonViewWidth = 410;
constexpr int kGradebookMargin = 16;

// Keeps the buttons centred and the gradebook link at the right end as the strip resizes.
class ToolbarRootView : public QWidget {
public:
    // All three must be set before the first resize event, which uses them without a check;
    // buildView sets them before it returns.
    QWidget *buttonView = nullptr;
    QWidget *gradebookLabel = nullptr;
    QWidget *bottomBorder = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int width = event->size().width();
        const int height = event->size().height();
        // In a strip 800 wide the button view starts at (800 - 410) / 2 = 195. The link is placed
        // from its size hint, so a longer translation grows to the left and keeps the right
        // margin.
        buttonView->move((width - buttonView->width()) / 2, 0);
        const QSize label = gradebookLabel->sizeHint();
        gradebookLabel->setGeometry(width - label.width() - kGradebookMargin, (height - label.height()) / 2,
            label.width(), label.height());
        // One pixel longer than the strip at each end: 800 wide gives a line from -1 with a width
        // of 802.
        bottomBorder->setGeometry(-1, height - 1, width + 2, 1);
    }
};

QPushButton *toolbarButton(const QString &title, QWidget *parent, int x)
{
    auto *button = new QPushButton(Localizer::localizedString(title), parent);
    button->setCheckable(true);
    button->setGeometry(x, 0, kButtonWidth, kToolbarHeight);
    button->setFont(TWWindowControllerBase::systemFont(13));
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 4px; background: "
                                         "transparent; color: #3c4348; margin: 3px 0; }"
                                         "QPushButton:checked { background: #b9bfc4; color: #1d2226; }"
                                         "QPushButton:pressed { background: #c7ccd0; }"));
    return button;
}

} // namespace

TWDashboardToolbarViewController::TWDashboardToolbarViewController(
    TWDashboardModel *dashboardModel, TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_model(new TWDashboardToolbarModel(dashboardModel, this))
    , m_resolver(resolver)
{
    buildView();
    connect(m_model, &TWDashboardToolbarModel::buttonStatesChanged, this,
        &TWDashboardToolbarViewController::showButtonStates);
    // The model sends no signal for its starting state, so the buttons are set from it once by
    // hand.
    showButtonStates();
}

TWDashboardToolbarViewController::~TWDashboardToolbarViewController()
{
    // The view is deleted here only while no parent has taken it. Once it lies in a container, the
    // container deletes it, and the guarded pointer is null if that has already happened.
    if (m_rootView != nullptr && m_rootView->parent() == nullptr)
        delete m_rootView;
}

void TWDashboardToolbarViewController::buildView()
{
    auto *root = new ToolbarRootView;
    m_rootView = root;
    root->setObjectName(QStringLiteral("dashboardToolbarView"));
    root->setFixedHeight(kToolbarHeight);
    root->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, TWColor::courseToolbarBackgroundColor());
    root->setPalette(palette);
    root->setAutoFillBackground(true);

    root->bottomBorder = TWWindowControllerBase::line(QRect(-1, kToolbarHeight - 1, 2, 1));
    root->bottomBorder->setParent(root);
    QPalette border = root->bottomBorder->palette();
    border.setColor(QPalette::Window, TWColor::courseToolbarBottomBorderColor());
    root->bottomBorder->setPalette(border);
    root->bottomBorder->setAutoFillBackground(true);

    root->buttonView = new QWidget(root);
    root->buttonView->setGeometry(0, 0, kButtonViewWidth, kToolbarHeight);
    m_courseButton = toolbarButton(QStringLiteral("Course"), root->buttonView, 0);
    // Starts at 125 + 15 = 140 and ends at 265, which leaves the same gap of 15 before the third
    // button at 280.
    m_sessionHistoryButton
        = toolbarButton(QStringLiteral("Session History"), root->buttonView, kButtonWidth + 15);
    m_rosterButton = toolbarButton(QStringLiteral("Roster"), root->buttonView, 280);
    connect(
        m_courseButton, &QPushButton::clicked, this, &TWDashboardToolbarViewController::courseButtonPressed);
    connect(m_sessionHistoryButton, &QPushButton::clicked, this,
        &TWDashboardToolbarViewController::sessionHistoryButtonPressed);
    connect(
        m_rosterButton, &QPushButton::clicked, this, &TWDashboardToolbarViewController::rosterButtonPressed);

    m_launchGradebookLabel = TWWindowControllerBase::clickableLabel(
        Localizer::localizedString(QString::fromLatin1(kLaunchGradebookLabel)),
        [this](TWClickableTextField *) { launchGradebook(); }, this, QRect());
    m_launchGradebookLabel->setParent(root);
    root->gradebookLabel = m_launchGradebookLabel;
    // Resized last, when the child pointers the resize handler needs are all set.
    root->resize(800, kToolbarHeight);
}

void TWDashboardToolbarViewController::showButtonStates()
{
    // The model alone decides what is checked. Setting a button's check by code sends no clicked
    // signal, so this cannot run the press handlers again.
    m_courseButton->setChecked(m_model->courseButtonState() == 1);
    m_sessionHistoryButton->setChecked(m_model->sessionHistoryButtonState() == 1);
    m_rosterButton->setChecked(m_model->rosterButtonState() == 1);
}

void TWDashboardToolbarViewController::updateDashboardController(TWDashboardModel *dashboardModel)
{
    m_model->setDashboardModel(dashboardModel);
}

void TWDashboardToolbarViewController::courseButtonPressed()
{
    pressed(m_courseButton, &TWDashboardToolbarModel::setCourseButtonState,
        kCourseToolbarCourseButtonPressedNotification);
}

void TWDashboardToolbarViewController::sessionHistoryButtonPressed()
{
    pressed(m_sessionHistoryButton, &TWDashboardToolbarModel::setSessionHistoryButtonState,
        kCourseToolbarSessionHistoryButtonPressedNotification);
}

void TWDashboardToolbarViewController::rosterButtonPressed()
{
    pressed(m_rosterButton, &TWDashboardToolbarModel::setRosterButtonState,
        kCourseToolbarRosterButtonPressedNotification);
}

// A click on the button that is on would turn it off by itself: the model's state puts it back on.
void TWDashboardToolbarViewController::pressed(
    QPushButton *button, void (TWDashboardToolbarModel::*setState)(int), const char *notification)
{
    (m_model->*setState)(1);
    showButtonStates();
    // Posted after the state is set, so an observer that switches the panel finds the strip
    // already showing the pressed button.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(notification), button);
}

// Names this controller as the sender, because the dashboard answers only the request of its own
// strip. The launch itself starts when the dashboard calls loadAutologinToken in reply.
void TWDashboardToolbarViewController::launchGradebook()
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kAskDashboardForCredentialsNotification), this);
}

// Changes the state without posting the press notification, so the dashboard can call it while it
// switches to the course panel without being told to switch again.
void TWDashboardToolbarViewController::updateCourseButtonState(int state)
{
    m_model->setCourseButtonState(state);
}

void TWDashboardToolbarViewController::loadAutologinToken()
{
    // The local shared pointer keeps the service alive for the length of the call below, which
    // takes it by reference.
    const std::shared_ptr<FacilitatorCredentialedRestApi> api
        = m_resolver.getFacilitatorCredentialedRestApiService();
    if (!api) {
        qCWarning(lcKeloDashboard, "The gradebook cannot open while signed out");
        m_model->showGradebookErrorAlert();
        return;
    }
    m_model->loadAutologinToken(*api, m_resolver.currentWebInstructorLaunchString());
}
