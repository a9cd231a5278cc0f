/*
 * Builds a small main window for a signed-in instructor and reports back through the delegate it
 * was given. The constructor turns the start request into a line of text and lays out the labels
 * and the button; initializeWithProfile later joins that line to the profile and queues the
 * completion report. The button and the menu entry both lead to signOut, which passes the delegate
 * on and leaves the window without one, so a report still queued then finds nobody to call.
 */
#include "SignedInWindowDouble.h"

#include "account/profile/AccountSignOut.h"

#include "account/AccountLog.h"
#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/TWFennic.h"

#include "service/CredentialStorageService.h"

#include "bundle/BundleInfo.h"
#include "dispatch/MainQueue.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

// The delegate is held as a plain pointer and the resolver as a reference. The window owns
// neither, so both have to stay valid for as long as it may use them.
SignedInWindowDouble::SignedInWindowDouble(DashboardStart start, const std::optional<VantryID> &courseId,
    DashboardWindowDelegate *delegate, TWDependencyResolver &resolver)
    : m_delegate(delegate)
    , m_resolver(resolver)
{
    setObjectName(QStringLiteral("TWDashboardWindow"));
    setWindowTitle(QStringLiteral("KELO"));
    // A start request counts only when a course id comes with it. Otherwise m_startText stays
    // empty and the label gets no second line.
    if (start == DashboardStart::StartPoll && courseId)
        m_startText
            = QStringLiteral("A polling session was asked for course %1.").arg(courseId->description());
    else if (start == DashboardStart::StartQuiz && courseId)
        m_startText = QStringLiteral("A quiz was asked for course %1.").arg(courseId->description());
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(32, 32, 32, 32);
    m_label = new QLabel(central);
    m_label->setObjectName(QStringLiteral("signedInLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_baseStation = new QLabel(QStringLiteral("No base station attached"), central);
    m_baseStation->setObjectName(QStringLiteral("baseStationLabel"));
    m_baseStation->setAlignment(Qt::AlignCenter);
    auto *signOutButton = new QPushButton(QStringLiteral("Sign Out"), central);
    signOutButton->setObjectName(QStringLiteral("signOutButton"));
    connect(signOutButton, &QPushButton::clicked, this, &SignedInWindowDouble::signOut);
    layout->addWidget(m_label);
    layout->addWidget(m_baseStation);
    layout->addWidget(signOutButton, 0, Qt::AlignCenter);
    setCentralWidget(central);
    QMenu *account = menuBar()->addMenu(QStringLiteral("Account"));
    connect(account->addAction(QStringLiteral("Sign Out")), &QAction::triggered, this,
        &SignedInWindowDouble::signOut);
    resize(560, 300);
}

DashboardWindowFactory SignedInWindowDouble::factory()
{
    return
        [](DashboardStart start, const std::optional<VantryID> &courseId, DashboardWindowDelegate *delegate,
            TWDependencyResolver &resolver) -> std::unique_ptr<DashboardWindow> {
            return std::make_unique<SignedInWindowDouble>(start, courseId, delegate, resolver);
        };
}

void SignedInWindowDouble::initializeWithProfile(const KeloProfileV2Ptr &profile)
{
    // A missing profile gives an empty name and email instead of a null access. Trimming drops the
    // joining space when the first or last name is empty.
    const QString name = profile != nullptr
        ? QStringLiteral("%1 %2").arg(profile->firstName(), profile->lastName()).trimmed()
        : QString();
    const QString email = profile != nullptr ? profile->email() : QString();
    QString text = QStringLiteral("You are signed in as %1 (%2).").arg(name, email);
    if (!m_startText.isEmpty())
        text += QLatin1Char('\n') + m_startText;
    m_label->setText(text);
    qCInfo(lcKeloAccount, "Signed in; dashboard shown");
    // The dashboard reports after its first load, never inside the hand-over.
    MainQueue::async(this, [this] {
        // Tested when the queued block runs, not when it is queued, because signOut may have
        // cleared the delegate in between.
        if (m_delegate != nullptr)
            m_delegate->initializationCompleted();
    });
}

bool SignedInWindowDouble::handlesApplicationReopen()
{
    show();
    raise();
    activateWindow();
    return true;
}

void SignedInWindowDouble::isMoviraGatewayConnectedUpdated(bool connected)
{
    m_baseStation->setText(
        connected ? QStringLiteral("Base station attached") : QStringLiteral("No base station attached"));
}

QString SignedInWindowDouble::text() const
{
    return m_label->text();
}

void SignedInWindowDouble::signOut()
{
    // The exchange empties m_delegate while the arguments are evaluated, before the sign-out
    // starts. A second Sign Out therefore passes a null delegate, and the window is hidden by the
    // callback rather than here.
    AccountSignOut::instructorSignedOut(m_resolver, std::exchange(m_delegate, nullptr), [this] { hide(); });
}
