#include "about/TWAboutMenuWindowController.h"

#include "about/AboutLog.h"
#include "about/TWAboutMenuView.h"
#include "about/TWAboutMenuViewModel.h"
#include "frame/TWDependencyResolver.h"

#include "alerts/UrlOpener.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"

#include <QAction>
#include <QCloseEvent>

TWAboutMenuWindowController::TWAboutMenuWindowController(TWDependencyResolver &resolver, QWidget *parent)
    // A small modal window: its title and a close button only (without the customising hint, the window
    // manager would offer to minimise and maximise it too).
    : QWidget(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_resolver(resolver)
    , m_model(std::make_unique<TWAboutMenuViewModel>())
{
    setObjectName(QStringLiteral("TWAboutMenuWindow"));
    setFixedSize(kAboutWindowWidth, kAboutWindowHeight);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.93, 0.93, 0.93));
    setPalette(background);
    setAutoFillBackground(true);

    m_containerView = new QWidget(this);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_containerView->setGeometry(0, 0, kAboutWindowWidth, kAboutWindowHeight);
    m_aboutMenuView = new TWAboutMenuView(m_containerView->rect(), m_model.get(), m_containerView);

    // Escape and Ctrl+W close it, as they close dialogs.
    auto *closeAction = new QAction(this);
    closeAction->setShortcuts({ QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) });
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);

    // Only this window's own links open pages.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, m_model->privacyPolicyLinkNotificationName(), m_aboutMenuView,
        [this](const Notification &) { privacyPolicyLinkWasPressed(); });
    center.addObserver(this, m_model->termsOfServiceLinkNotificationName(), m_aboutMenuView,
        [this](const Notification &) { termsOfServiceLinkWasPressed(); });
    center.addObserver(this, m_model->supportLinkNotificationName(), m_aboutMenuView,
        [this](const Notification &) { supportLinkWasPressed(); });
    qCInfo(lcKeloAbout, "About window made");
}

TWAboutMenuWindowController::~TWAboutMenuWindowController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    qCInfo(lcKeloAbout, "About window released");
}

void TWAboutMenuWindowController::privacyPolicyLinkWasPressed()
{
    // Read at each click: the pages follow the environment chosen in the preferences.
    UrlOpener::current().openUrl(m_resolver.privacyPolicyUrl());
}

void TWAboutMenuWindowController::termsOfServiceLinkWasPressed()
{
    UrlOpener::current().openUrl(m_resolver.termsOfSericeUrl());
}

void TWAboutMenuWindowController::supportLinkWasPressed()
{
    UrlOpener::current().openUrl(m_model->supportURL());
}

void TWAboutMenuWindowController::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Ends a blocking run of this window; a run of another window goes on.
    if (ModalSession::modalWindow() == this)
        ModalSession::abortModal();
}
