// The course window as a live session opens it from its settings button: on the session's course (a quiz's on
// its quiz settings), passing on to the session only the saves of that course by that window.
#include "dashboard/SessionWindowFactories.h"

#include "frame/TWDependencyResolver.h"
#include "notifications/NotificationCenter.h"

#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tests the wrapper that a live session puts around a course window: the arguments it opens the
// window with, and which edit notifications it hands on. A recording factory stands in for the
// real one; it returns this bare window and notes the arguments and a pointer to it in a Made. The
// tests then post course notifications themselves, with this window's sender object or a foreign
// one, and look at what the handler received.
class RecordedCourseWindow : public CourseWindow {
public:
    QObject *object() override { return &sender; }
    QWidget *courseWindow() const override { return const_cast<QWidget *>(&window); }

    QObject sender;
    QWidget window;
};

struct Made {
    CourseWindowArguments arguments;
    // Borrowed: the factory's caller owns the window, so this is valid just as long as the wrapper
    // it went into.
    RecordedCourseWindow *window = nullptr;
};

CourseWindowFactory recordingFactory(Made &made)
{
    // The record is captured by reference, so it must outlive the factory and its calls.
    return [&made](TWDependencyResolver &,
               const CourseWindowArguments &arguments) -> std::unique_ptr<CourseWindow> {
        auto window = std::make_unique<RecordedCourseWindow>();
        // The raw pointer is taken before the return gives the ownership away.
        made = { arguments, window.get() };
        return window;
    };
}

void post(QObject *sender, const QVariantMap &userInfo)
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseWasEditedNotification), sender, userInfo);
}

} // namespace

TEST(SessionCourseWindow, OnlyTheWindowsOwnEditOfTheCourseReachesTheSession)
{
    TWDependencyResolver resolver;
    Made made;
    const JsonDictPtr course = JsonDict::create({ { u"id"_s, u"C1"_s } });
    auto window = sessionCourseSettingsWindows(
        recordingFactory(made), resolver, SessionCourseWindowKind::Polling)(course);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->window(), &made.window->window);
    EXPECT_TRUE(made.arguments.isSessionActive);
    EXPECT_EQ(made.arguments.course, course);

    QList<JsonDictPtr> edits;
    window->setCourseWasEditedHandler([&edits](const JsonDictPtr &edited) { edits.append(edited); });
    const JsonDictPtr edited = JsonDict::create({ { u"name"_s, u"Physics"_s } });
    const QVariant dictionary = QVariant::fromValue(edited);
    QObject elsewhere;
    struct Case {
        const char *name;
        QObject *sender;
        QVariantMap userInfo;
    };
    // The cases each miss the accepted post by one point: the action is wrong or absent, the
    // course is absent, or the sender is another object.
    const Case ignored[] = {
        { "a new course", made.window->object(),
            { { u"action"_s, u"created"_s }, { u"courseDictionary"_s, dictionary } } },
        { "no action", made.window->object(), { { u"courseDictionary"_s, dictionary } } },
        { "another action", made.window->object(),
            { { u"action"_s, u"deleted"_s }, { u"courseDictionary"_s, dictionary } } },
        { "no course", made.window->object(), { { u"action"_s, u"edited"_s } } },
        { "another window's edit", &elsewhere,
            { { u"action"_s, u"edited"_s }, { u"courseDictionary"_s, dictionary } } },
    };
    for (const Case &c : ignored) {
        SCOPED_TRACE(c.name);
        post(c.sender, c.userInfo);
        EXPECT_TRUE(edits.isEmpty());
    }
    // The accepted post comes last and shows that the handler was connected all along, so the
    // silence before it was a choice and not a dead connection.
    post(made.window->object(), { { u"action"_s, u"edited"_s }, { u"courseDictionary"_s, dictionary } });
    EXPECT_EQ(edits, QList<JsonDictPtr> { edited });
}

TEST(SessionCourseWindow, AQuizOpensItOnTheCoursesQuizSettingsFromTheDetails)
{
    TWDependencyResolver resolver;
    Made made;
    const JsonDictPtr course = JsonDict::create({ { u"id"_s, u"C1"_s },
        { u"quizSettings"_s, JsonDict::create({ { u"defaultPointsPerQuestion"_s, 4 } }) } });
    auto window = sessionCourseSettingsWindows(
        recordingFactory(made), resolver, SessionCourseWindowKind::Quizzing)(course);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(made.arguments.isSessionActive);
    EXPECT_EQ(made.arguments.selectedTab, kCourseWindowCourseDetailsTab);
    ASSERT_NE(made.arguments.quizSettings, nullptr);
    // The 4 from the nested dictionary arrives as the default points of the settings object.
    EXPECT_EQ(made.arguments.quizSettings->defaultPointsPerQuestion(), 4.0f);
    // The course carries no score settings, yet an object for them is still handed over.
    ASSERT_NE(made.arguments.scoreSettings, nullptr);
}
