// The about window: its texts from the bundle, its links opening the current environment's portal pages
// and the support site (through the URL opener), only for clicks in this window, and its close ending the
// modal run that showed it.
#include "about/TWAboutMenuView.h"
#include "about/TWAboutMenuViewModel.h"
#include "about/TWAboutMenuWindowController.h"
#include "frame/ServerEnvironments.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWClickableTextField.h"

#include "bundle/BundleInfo.h"
#include "doubles/RecordingUrlOpener.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets its own resolver, a temporary directory for the credentials path and an opener
// that records addresses. The member order matters: m_opener points at m_urls, so m_urls is built
// before it and destroyed after it.
class AboutWindowTest : public ::testing::Test {
protected:
    AboutWindowTest()
        : m_opener(&m_urls)
    {
        // The dictionary is set for the whole process, not for one window, so it must be in place
        // before a window is built, and the destructor resets it for the tests that follow.
        BundleInfo::setInfoDictionaryForTesting({ { kCFBundleName, u"KELO"_s },
            { kCFBundleShortVersionString, u"2.1.0"_s }, { kCFBundleVersion, u"2105"_s },
            { kNSHumanReadableCopyright, u"Copyright © 2024 Talwerk"_s } });
        setUpEnvironment(u"https://api.one.example.invalid:443/"_s);
    }
    ~AboutWindowTest() override { BundleInfo::reset(); }

    // Callable again in the middle of a test: it changes the same resolver that open windows refer
    // to. The server must end with a slash, since the path is simply appended to it.
    void setUpEnvironment(const QString &server)
    {
        m_resolver.initWithKeloServicesWithCurrentServer(server, server, server + u"kelo/lti/"_s,
            u"https://web.example.invalid:443/#/"_s, m_dir.filePath(u"account.credentials"_s), std::nullopt);
    }
    static void click(QWidget *link) { QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5)); }

    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
    RecordingUrlOpener m_urls;
    ScopedCurrent<UrlOpener> m_opener;
};

QString text(const QWidget *window, const char *name)
{
    // A missing label gives a text that no expectation matches, so the test fails with a readable
    // message instead of following a null pointer.
    const auto *label = window->findChild<QLabel *>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : u"<missing>"_s;
}

} // namespace

TEST_F(AboutWindowTest, ShowsTheBundlesNameVersionAndCopyright)
{
    TWAboutMenuWindowController window(m_resolver);
    EXPECT_EQ(window.size(), QSize(kAboutWindowWidth, kAboutWindowHeight));
    EXPECT_EQ(text(&window, "appName"), u"KELO"_s);
    EXPECT_EQ(text(&window, "appVersionShort"), u"Version 2.1.0"_s);
    EXPECT_EQ(text(&window, "appCopyRight"), u"Copyright © 2024 Talwerk"_s);
    // The build number is read from the model, while the label above shows only the short version.
    EXPECT_EQ(window.model()->appVersionNumberFull(), u"2105"_s);
    // Drawn from the bottom up: the icon on top, the links in a row along the bottom.
    const QWidget *icon = window.findChild<QWidget *>(u"aboutIcon"_s);
    const TWAboutMenuView *view = window.aboutMenuView();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->geometry().size(), QSize(60, 60));
    EXPECT_EQ(icon->geometry().top(), 40);
    // The tolerance of 1 absorbs integer rounding. In a window 300 wide, a centred 60-pixel icon
    // covers 120 to 179, whose centre comes out as 149 and not 150.
    EXPECT_NEAR(icon->geometry().center().x(), kAboutWindowWidth / 2, 1) << "centred";
    EXPECT_EQ(view->privacyPolicyLink()->geometry().top(), 180);
    // QRect::right() is the last pixel inside the rectangle, so right() + 1 is the first one
    // beyond it. A link covering 0 to 99 has its neighbour start at 100: the links touch, with
    // neither gap nor overlap.
    EXPECT_EQ(
        view->termsOfServiceLink()->geometry().left(), view->privacyPolicyLink()->geometry().right() + 1);
    EXPECT_EQ(view->supportLink()->geometry().left(), view->termsOfServiceLink()->geometry().right() + 1);
}

TEST_F(AboutWindowTest, LinksOpenTheCurrentEnvironmentsPortalPagesAndTheSupportSite)
{
    TWAboutMenuWindowController window(m_resolver);
    window.show();
    const TWAboutMenuView *view = window.aboutMenuView();
    click(view->privacyPolicyLink());
    click(view->termsOfServiceLink());
    click(view->supportLink());
    // Another environment saved in the preferences while the window is open.
    setUpEnvironment(u"http://127.0.0.1:8080/"_s);
    // The window is the same one as before the switch, so the portal address has to be looked up
    // at the click; one stored when the window was built would still name the first server.
    click(view->privacyPolicyLink());
    click(view->termsOfServiceLink());
    click(view->supportLink());

    // The list follows the order of the clicks. The support site appears twice unchanged because
    // it does not depend on the server, and the explicit port 443 must survive in the portal
    // addresses.
    const QList<QUrl> expected {
        QUrl(u"https://api.one.example.invalid:443/vantry/v1/portal/privacy-policy"_s),
        QUrl(u"https://api.one.example.invalid:443/vantry/v1/portal/terms-of-use"_s),
        QUrl(ServerEnvironments::supportSiteUrl()),
        QUrl(u"http://127.0.0.1:8080/vantry/v1/portal/privacy-policy"_s),
        QUrl(u"http://127.0.0.1:8080/vantry/v1/portal/terms-of-use"_s),
        QUrl(ServerEnvironments::supportSiteUrl()),
    };
    EXPECT_EQ(m_urls.urls(), expected);
}

TEST_F(AboutWindowTest, OnlyItsOwnViewsLinksOpenPages)
{
    TWAboutMenuWindowController window(m_resolver);
    TWAboutMenuWindowController other(m_resolver);
    QObject stranger;
    for (const char *name : { kPrivacyPolicyLinkWasPressedNotification,
             kTermsOfServiceLinkWasPressedNotification, kSupportLinkWasPressedNotification }) {
        // The same notification is posted with a foreign sender and then with none. A window that
        // listened without checking the sender would open a page for either.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), &stranger);
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
    }
    EXPECT_TRUE(m_urls.urls().isEmpty());
    // Calling the view's handler directly does what a click would, without showing a window. Both
    // windows hear the notification centre, so a count of 2 would mean that the first one also
    // answered for its neighbour.
    other.aboutMenuView()->supportLinkWasPressed();
    EXPECT_EQ(m_urls.urls().size(), 1) << "one page for one click, with two windows open";
}

TEST_F(AboutWindowTest, ClosingEndsTheModalRunThatShowedIt)
{
    TWAboutMenuWindowController window(m_resolver);
    // This must be queued before the modal run starts, because runModalForWindow() does not return
    // until the run ends; the timer then fires inside that run.
    QTimer::singleShot(0, &window, [&window] {
        EXPECT_TRUE(window.isVisible());
        window.close();
    });
    // Without the window ending it, the run would go on: this ends it with a code of its own.
    QTimer::singleShot(5000, &window, [] { ModalSession::stopModalWithCode(42); });
    // If close() did not end the run, the fallback would end it with 42 and this comparison would
    // fail rather than hang. The fallback is tied to the window, so it is dropped when the window
    // is destroyed at the end of the test.
    EXPECT_EQ(ModalSession::runModalForWindow(&window), kModalResponseAbort);
    EXPECT_FALSE(window.isVisible());
    // A depth of 0 shows that no run is left on the stack for a later test to inherit.
    EXPECT_EQ(ModalSession::runDepth(), 0);
}

// A small modal window: it offers only closing, and Escape and Ctrl+W close it as they close dialogs.
TEST_F(AboutWindowTest, OffersOnlyClosingAndEscapeOrCtrlWCloseIt)
{
    TWAboutMenuWindowController window(m_resolver);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    for (const QKeyCombination keys : { QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W }) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        // The first pass leaves the window hidden, so it is shown again for the second key.
        // Showing it also creates the native window, without which windowHandle() below would be
        // null.
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The key goes to the window and not to a chosen widget, so it takes the usual way through
        // focus and shortcuts; that is why the window has to be active first.
        QTest::keyClick(window.windowHandle(), keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window.isVisible());
    }
}
