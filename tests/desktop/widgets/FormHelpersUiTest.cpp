// Window frame memory and the text field with error, offscreen.
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWTextFieldWithError.h"
#include "widgets/TWWindowFrameMemory.h"

#include "notifications/NotificationCenter.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The memory is kept per controller class for the whole process: each test places its own kinds and
// starts from a memory that has seen none, so repeated runs in one process see what a new one would.
class TWWindowFrameMemoryTest : public ::testing::Test {
protected:
    // FirstKindController serves two tests. Without this reset the later one would find the origin
    // (40, 50) saved by the earlier one and would not open centred.
    void SetUp() override { TWWindowFrameMemory::forgetAllFrames(); }
};
// None of these classes has Q_OBJECT, so they all share QObject's meta-object. The tests can tell
// the kinds apart only because the memory goes by the C++ type.
class FirstKindController : public QObject { };
class OtherKindController : public QObject { };
class ResizableOnlyController : public QObject { };
class TitledController : public QObject { };
class UnplacedController : public QObject { };
class ZeroSizedController : public QObject { };

// The explicit resize settles the window's size before it is ever shown, unlike the laid-out
// window further down, whose size is still open when its frame is asked for.
std::unique_ptr<QWidget> windowOfSize(int width, int height)
{
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    return window;
}

// Each half is cut to a whole number on its own, which matters for odd sizes: on a screen 1366
// wide at x 0, a window 301 wide starts at 683 - 150 = 533, while (1366 - 301) / 2 would give 532.
QRect centredOn(const QRect &screen, int width, int height)
{
    return QRect(screen.x() + screen.width() / 2 - width / 2, screen.y() + screen.height() / 2 - height / 2,
        width, height);
}

TEST_F(TWWindowFrameMemoryTest, FirstOpeningCentredThenAtTheRememberedOrigin)
{
    QWidget parent;
    const QRect screen = parent.screen()->geometry();

    // A window of another kind that was moved does not change where this kind first opens.
    OtherKindController other;
    auto otherWindow = windowOfSize(200, 100);
    // This placement has to come before the save: saveFrame ignores a controller whose window was
    // not placed through the memory, as SavingWithoutAPlacementChangesNothing checks.
    otherWindow->setGeometry(TWWindowFrameMemory::frameBasedFromParent(&other, otherWindow.get(), &parent));
    otherWindow->move(3, 4);
    TWWindowFrameMemory::saveFrame(&other, otherWindow.get());

    FirstKindController first;
    auto firstWindow = windowOfSize(300, 200);
    const QRect opened = TWWindowFrameMemory::frameBasedFromParent(&first, firstWindow.get(), &parent);
    EXPECT_EQ(opened, centredOn(screen, 300, 200));
    firstWindow->setGeometry(opened);
    firstWindow->setGeometry(40, 50, 320, 240); // the user moves and resizes it
    TWWindowFrameMemory::saveFrame(&first, firstWindow.get());

    // The next window of the kind opens where the first closed, with its own size.
    FirstKindController second;
    auto secondWindow = windowOfSize(400, 250);
    EXPECT_EQ(TWWindowFrameMemory::frameBasedFromParent(&second, secondWindow.get(), &parent),
        QRect(40, 50, 400, 250));
    // Saving the first kind must leave the other kind's origin (3, 4) alone. The size is the
    // window's own 200 by 100.
    EXPECT_EQ(
        TWWindowFrameMemory::frameBasedFromParent(&other, otherWindow.get(), &parent), QRect(3, 4, 200, 100));
}

TEST_F(TWWindowFrameMemoryTest, OnlyTheResizableOnlyStyleGetsItsWholeFrameBack)
{
    QWidget parent;
    // Each pass uses a controller class of its own, so the second pass starts with nothing
    // remembered from the first.
    for (const bool resizableOnly : { true, false }) {
        std::unique_ptr<QObject> controller = resizableOnly
            ? std::unique_ptr<QObject>(new ResizableOnlyController)
            : std::unique_ptr<QObject>(new TitledController);
        auto window = windowOfSize(300, 200);
        TWWindowFrameMemory::setResizableOnlyStyle(window.get(), resizableOnly);
        window->setGeometry(
            TWWindowFrameMemory::frameBasedFromParent(controller.get(), window.get(), &parent));
        window->setGeometry(10, 20, 500, 400);
        TWWindowFrameMemory::saveFrame(controller.get(), window.get());

        // The new window's 300 by 200 differs from the saved 500 by 400, so the result shows
        // whether the size came from the memory or from the window. The style is set on each
        // window, hence again on this one.
        auto reopened = windowOfSize(300, 200);
        TWWindowFrameMemory::setResizableOnlyStyle(reopened.get(), resizableOnly);
        EXPECT_EQ(TWWindowFrameMemory::frameBasedFromParent(controller.get(), reopened.get(), &parent),
            resizableOnly ? QRect(10, 20, 500, 400) : QRect(10, 20, 300, 200))
            << (resizableOnly ? "resizable only" : "titled");
    }
}

TEST_F(TWWindowFrameMemoryTest, SavingWithoutAPlacementChangesNothing)
{
    QWidget parent;
    UnplacedController controller;
    auto window = windowOfSize(300, 200);
    window->setGeometry(5, 6, 300, 200); // placed by other means
    TWWindowFrameMemory::saveFrame(&controller, window.get());
    // A null window is accepted and stores nothing either. Had one of the two saves counted, the
    // next frame would open at (5, 6) instead of centred.
    TWWindowFrameMemory::saveFrame(&controller, nullptr);
    EXPECT_EQ(TWWindowFrameMemory::frameBasedFromParent(&controller, window.get(), &parent),
        centredOn(parent.screen()->geometry(), 300, 200));
}

// A Qt message handler is a plain function with no context argument, so it reaches the test's list
// through this pointer. While it is null, messages are dropped.
QStringList *capturedMessages = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedMessages != nullptr)
        capturedMessages->append(message);
}

TEST_F(TWWindowFrameMemoryTest, AWindowNeverSizedIsCentredAtTheSizeItShowsWith)
{
    QWidget parent;
    FirstKindController controller;
    // A stand-in's window: laid out, never resized, so its size is settled only when it first shows.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Quizzing Session")));
    layout->addWidget(new QPushButton(QStringLiteral("Close")));
    window.setMinimumWidth(360);
    const QRect frame = TWWindowFrameMemory::frameBasedFromParent(&controller, &window, &parent);
    // Only the origin is applied. Setting the whole frame would fix the size, and show() would no
    // longer choose it.
    window.move(frame.topLeft());
    window.show();
    // The expected place is worked out from the size after show(). On a 1920 wide screen at x 0, a
    // window shown 360 wide belongs at 960 - 180 = 780; centring Qt's default width of 640 would
    // have given 640.
    EXPECT_EQ(QRect(frame.topLeft(), window.size()),
        centredOn(parent.screen()->geometry(), window.width(), window.height()));
}

TEST_F(TWWindowFrameMemoryTest, ZeroSizedWindowIsCentredAndLogged)
{
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    ZeroSizedController controller;
    QScreen *screen = QGuiApplication::primaryScreen();
    // With no window the size counts as 0 by 0, so the origin is the middle of the screen: (960,
    // 540) on a 1920 by 1080 screen at (0, 0).
    const QRect frame
        = TWWindowFrameMemory::centeredWindowFrameFromParentDeepestScreen(&controller, nullptr, screen);
    const QRect absentScreen
        = TWWindowFrameMemory::centeredWindowFrameFromParent(&controller, nullptr, nullptr);
    // The handler and the pointer are put back before the checks, because a failing ASSERT_EQ
    // leaves the test at once and would leave the pointer aimed at a list that is gone.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;

    EXPECT_EQ(frame, centredOn(screen->geometry(), 0, 0));
    EXPECT_EQ(absentScreen, QRect(0, 0, 0, 0));
    // Both calls log, one message each. This is an ASSERT because first() below needs a list that
    // is not empty.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.first().endsWith(QStringLiteral(" had zero sized frame")))
        << messages.first().toStdString();
}

// A form's model: settings whose points the field edits.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double points READ points WRITE setPoints NOTIFY pointsChanged)
public:
    double points() const { return m_points; }
    void setPoints(double points)
    {
        // The signal goes out only on a real change, so writing back the value already held does
        // not notify the bound field again.
        if (points != m_points) {
            m_points = points;
            Q_EMIT pointsChanged();
        }
    }
Q_SIGNALS:
    void pointsChanged();

private:
    double m_points = 1;
};

class Form : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *settings READ settings NOTIFY settingsChanged)
public:
    // The object belongs to the form and lives as long as it does. The middle step of
    // "self.settings.points" is read through this property.
    QObject *settings() { return &m_settings; }
    Settings m_settings;
Q_SIGNALS:
    void settingsChanged();
};

const QString kPointsPath = QStringLiteral("self.settings.points");
const QString kOtherPath = QStringLiteral("self.settings.other");

// An invalid hasError leaves its key out of the notification altogether, which is how a post
// without a state is made.
void postError(const QString &propertyName, const QVariant &hasError)
{
    QVariantMap userInfo { { QString::fromUtf8(kSetErrorPropertyNameKey), propertyName } };
    if (hasError.isValid())
        userInfo.insert(QString::fromUtf8(kSetErrorHasErrorKey), hasError);
    NotificationCenter::defaultCenter().post(
        QString::fromUtf8(kSetErrorForTextFieldNotification), nullptr, userInfo);
}

TEST(TWTextFieldWithError, ReactsOnlyToItsOwnKeyPath)
{
    Form form;
    TWTextFieldWithError points, other, unbound, notSetUp;
    points.bind(QString::fromUtf8(kValueBinding), &form, kPointsPath);
    other.bind(QString::fromUtf8(kValueBinding), &form, kOtherPath);
    // It has the same path as points but gets no setup(), which shows that binding alone does not
    // make a field listen.
    notSetUp.bind(QString::fromUtf8(kValueBinding), &form, kPointsPath);
    points.setup();
    other.setup();
    unbound.setup();
    EXPECT_EQ(points.propertyName(), kPointsPath);
    EXPECT_TRUE(unbound.propertyName().isNull());

    postError(kPointsPath, true);
    // No events are processed between the post and this check, so the notification has to arrive
    // while post() runs.
    EXPECT_TRUE(points.hasError());
    EXPECT_FALSE(other.hasError());
    EXPECT_FALSE(unbound.hasError());
    EXPECT_FALSE(notSetUp.hasError());

    postError(QStringLiteral("self.settings"), true); // a prefix names another property
    // The unbound field's name is null, and a posted empty name must not count as a match for it.
    postError(QString(), true);
    EXPECT_FALSE(other.hasError());
    EXPECT_FALSE(unbound.hasError());

    postError(kPointsPath, false);
    EXPECT_FALSE(points.hasError());
    postError(kPointsPath, true);
    postError(kPointsPath, QVariant()); // no state given reads as no error
    EXPECT_FALSE(points.hasError());

    // After cleanup the field no longer listens.
    points.cleanup();
    // The field's error is off at this point, so a post that still reached it would turn it on and
    // show.
    postError(kPointsPath, true);
    EXPECT_FALSE(points.hasError());

    // Only the "value" binding names the field.
    TWTextFieldWithError enabledBinding;
    enabledBinding.bind(QStringLiteral("enabled"), &form, kPointsPath);
    EXPECT_TRUE(enabledBinding.propertyName().isNull());
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget, so counting does not stop it from
        // painting.
        return false;
    }
};

bool hasRedAt(const QImage &image, int x, int y)
{
    const QColor colour = image.pixelColor(x, y);
    // The limits leave room for blended edges: pure red passes, while white fails on its green and
    // blue.
    return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
}

TEST(TWTextFieldWithError, RepaintsWhenItsErrorChanges)
{
    Form form;
    TWTextFieldWithError field;
    field.resize(120, 28);
    field.bind(QString::fromUtf8(kValueBinding), &form, kPointsPath);
    field.setup();
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    PaintCounter counter;
    field.installEventFilter(&counter);
    // Paints still pending from the first showing are used up here, so that the count starts from
    // zero for the error alone.
    QCoreApplication::processEvents();
    counter.paints = 0;

    postError(kPointsPath, true);
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    // grab() makes the widget paint as well, so the count is checked before it and set back to
    // zero after it.
    QImage drawn = field.grab().toImage();
    // The image is measured in device pixels. At a ratio of 2 the point (60, 1), halfway along the
    // top edge, is read at (120, 2).
    const qreal ratio = drawn.devicePixelRatio();
    EXPECT_TRUE(hasRedAt(drawn, int(1 * ratio), int(14 * ratio))); // the border's inner half
    EXPECT_TRUE(hasRedAt(drawn, int(60 * ratio), int(1 * ratio)));

    counter.paints = 0;
    postError(kPointsPath, false);
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
    drawn = field.grab().toImage();
    EXPECT_FALSE(hasRedAt(drawn, int(60 * ratio), int(1 * ratio)));
}

TEST(TWTextFieldWithError, ShowsAndWritesBackItsBoundValue)
{
    Form form;
    TWTextFieldWithError field;
    field.setValidator(TWNumericInputFormatter::questionPointsControlFormatter(&field));
    field.bind(QString::fromUtf8(kValueBinding), &form, kPointsPath);
    EXPECT_EQ(field.text(), QStringLiteral("1"));
    form.m_settings.setPoints(2.5);
    EXPECT_EQ(field.text(), QStringLiteral("2.5"));

    field.show();
    field.setFocus();
    // With everything selected, the first key typed replaces "2.5" instead of adding to it.
    field.selectAll();
    QTest::keyClicks(&field, QStringLiteral("12.5.1x"));
    EXPECT_EQ(field.text(), QStringLiteral("12.51")); // the second "." and the letter were refused
    // Return ends the edit, and the model is read only after it.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(form.m_settings.points(), 12.51);

    // An emptied field writes 0, as its formatter reads the empty text.
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(form.m_settings.points(), 0.0);
    // The 0 written to the model also comes back as text, so the field does not stay empty.
    EXPECT_EQ(field.text(), QStringLiteral("0"));
}

} // namespace

#include "FormHelpersUiTest.moc"
