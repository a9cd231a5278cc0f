// How a live session's toolbar holds its course settings window: one at a time, the saved course passed on,
// closed told once with a new window allowed from inside that news, the closed window kept until its close
// has returned, and dropped without news when the session goes first.
#include "live/SessionCourseSettingsWindowHolder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A settings window whose lifetime and edit handler the test sees.
class CountedWindow : public SessionCourseSettingsWindow {
public:
    explicit CountedWindow(int &alive)
        : m_alive(alive)
        , m_window(new QWidget)
    {
        ++m_alive;
    }
    ~CountedWindow() override
    {
        --m_alive;
        delete m_window.data();
    }
    QWidget *window() const override { return m_window; }
    void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &)> handler) override
    {
        edited = std::move(handler);
    }

    std::function<void(const JsonDictPtr &)> edited;

private:
    int &m_alive;
    QPointer<QWidget> m_window;
};

class CourseSettingsWindowHolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_holder.setFactory(
            [this](const JsonDictPtr &course) -> std::unique_ptr<SessionCourseSettingsWindow> {
                m_courses.append(course);
                auto made = std::make_unique<CountedWindow>(m_alive);
                m_last = made.get();
                return made;
            });
    }

    int m_alive = 0;
    QList<JsonDictPtr> m_courses;
    CountedWindow *m_last = nullptr;
    SessionCourseSettingsWindowHolder m_holder;
};

} // namespace

TEST(CourseSettingsWindowHolder, WithoutAFactoryOrAWindowNothingIsHeld)
{
    SessionCourseSettingsWindowHolder holder;
    EXPECT_FALSE(holder.canOpen());
    EXPECT_EQ(holder.open(JsonDict::create({}), nullptr, nullptr), nullptr);
    holder.setFactory([](const JsonDictPtr &) { return std::unique_ptr<SessionCourseSettingsWindow>(); });
    ASSERT_TRUE(holder.canOpen());
    EXPECT_EQ(holder.open(JsonDict::create({}), nullptr, nullptr), nullptr);
    EXPECT_EQ(holder.current(), nullptr);
    EXPECT_TRUE(holder.canOpen());
}

TEST_F(CourseSettingsWindowHolderTest, OneWindowAtATimeAndItsSavesArePassedOn)
{
    const JsonDictPtr course = JsonDict::create({ { u"name"_s, u"Physics"_s } });
    QList<JsonDictPtr> saved;
    QWidget *window = m_holder.open(
        course, [&saved](const JsonDictPtr &edited) { saved.append(edited); }, [] {});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(m_courses, QList<JsonDictPtr> { course });
    EXPECT_FALSE(window->isVisible()) << "the opener shows it";
    EXPECT_FALSE(m_holder.canOpen());
    EXPECT_EQ(m_holder.open(course, nullptr, nullptr), nullptr);
    EXPECT_EQ(m_alive, 1);

    const JsonDictPtr edited = JsonDict::create({ { u"name"_s, u"Physics II"_s } });
    ASSERT_TRUE(m_last->edited);
    m_last->edited(edited);
    EXPECT_EQ(saved, QList<JsonDictPtr> { edited });
}

TEST_F(CourseSettingsWindowHolderTest, ClosingTellsOnceLetsANewOneOpenAndFreesTheOldAfterTheClose)
{
    int closed = 0;
    QWidget *reopened = nullptr;
    QWidget *window = m_holder.open(JsonDict::create({}), nullptr, [&] {
        ++closed;
        // The instructor opens the settings again at once.
        reopened = m_holder.open(JsonDict::create({}), nullptr, [&] { ++closed; });
    });
    ASSERT_NE(window, nullptr);
    window->show();
    window->close();
    EXPECT_EQ(closed, 1);
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, window);
    EXPECT_EQ(m_alive, 2) << "the closed window lives until its close has returned";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_alive, 1);
    EXPECT_EQ(m_holder.current()->window(), reopened);

    // A second close event of the old window tells nothing.
    reopened->show();
    reopened->close();
    reopened->close();
    EXPECT_EQ(closed, 2);
}

TEST_F(CourseSettingsWindowHolderTest, DroppingLetsTheWindowGoWithoutNews)
{
    int closed = 0;
    QWidget *window = m_holder.open(JsonDict::create({}), nullptr, [&] { ++closed; });
    ASSERT_NE(window, nullptr);
    m_holder.drop();
    EXPECT_EQ(m_alive, 0);
    EXPECT_EQ(m_holder.current(), nullptr);
    EXPECT_TRUE(m_holder.canOpen());
    EXPECT_EQ(closed, 0);
}
