// The attendee rows of the attendees table: the polling row's display name and responded mark,
// a fresh quizzing row, and the row container.
#include "session/attendees/TWAttendanceSessionAttendeesAdaptersContainer.h"

#include "SignalCount.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Rows are built directly, without a table or session, so each value checked comes from the
// constructor arguments or a setter. The tests cover the fallback chain for names, the normalised
// id, the mark with its signal, and the defaults of a fresh quizzing row.
TEST(AttendeeAdaptersTest, PollingRowNameIsLastCommaFirstOrTheFirstAloneOrNotRegistered)
{
    EXPECT_EQ(TWPollingSessionAttendeeAdapter(u"u"_s, u"Ana"_s, u"de la Cruz"_s, false).name(),
        u"de la Cruz, Ana"_s);
    // An empty last name drops the comma too, so the result is not ", Ana".
    EXPECT_EQ(TWPollingSessionAttendeeAdapter(u"u"_s, u"Ana"_s, u""_s, false).name(), u"Ana"_s);
    // Without a name, as the roster shows one.
    EXPECT_EQ(TWPollingSessionAttendeeAdapter(u"u"_s, QString(), QString(), false).name(),
        u"-- Not Registered --"_s);
}

TEST(AttendeeAdaptersTest, PollingRowWithoutIdHasTheEmptyId)
{
    const TWPollingSessionAttendeeAdapter row(QString(), u"Ana"_s, QString(), false);
    // QString's == treats null and empty as equal, so only this check tells them apart.
    EXPECT_FALSE(row.userId().isNull());
    EXPECT_EQ(row.userId(), u""_s);
}

TEST(AttendeeAdaptersTest, RespondedMarkBecomesTheCheckMark)
{
    TWPollingSessionAttendeeAdapter row(u"u"_s, u"Ana"_s, QString(), false);
    // Attached before the setter runs, so the one change must give exactly one signal.
    SignalCount changed(&row, &TWPollingSessionAttendeeAdapter::isRespondedChanged);
    EXPECT_EQ(row.respondedString(), u""_s);
    row.setIsResponded(true);
    EXPECT_EQ(row.respondedString(), QString(QChar(0x2713)));
    EXPECT_EQ(changed.size(), 1);
}

TEST(AttendeeAdaptersTest, FreshQuizzingRowAndPartialContainer)
{
    const auto quiz = TWQuizzingSessionAttendeeAdapter::quizzingSessionAttendeeAdapter();
    ASSERT_TRUE(quiz->progressInfo());
    EXPECT_TRUE(quiz->progressInfo()->isEmpty());
    EXPECT_EQ(quiz->answerCount(), 0);
    EXPECT_FALSE(quiz->isQuizSubmitted());
    EXPECT_FALSE(quiz->isClicker());

    const auto polling = std::make_shared<TWPollingSessionAttendeeAdapter>(u"u"_s, u"A"_s, QString(), false);
    // Only the polling part is given; the others must stay null, not become default rows.
    TWAttendanceSessionAttendeesAdaptersContainer row(nullptr, polling, nullptr);
    EXPECT_EQ(row.pollingSessionAttendeeAdapter(), polling);
    EXPECT_EQ(row.attendanceSessionAttendeeAdapter(), nullptr);
    EXPECT_EQ(row.quizzingSessionAttendeeAdapter(), nullptr);
}
