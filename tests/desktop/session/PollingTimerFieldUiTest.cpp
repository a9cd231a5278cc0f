// The poll window's small parts: the minutes-and-seconds field typed into key by key, and the borderless
// panel dragged by its body (offscreen, the one screen is the whole usable area).
#include "session/TWDraggableWindow.h"
#include "widgets/TWPollingTimerFormatter.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Every key lands as typed; the field takes the whole text only when it is minutes and seconds as people
// write them, within the timer's range, and its value is that time.
TEST(PollingTimerField, TheFieldShowsWhatIsTypedAndTakesOnlyATimeAsWritten)
{
    struct Case {
        const char *typed;
        std::optional<qint64> seconds;
    };
    // Accepted values are minutes times 60 plus seconds: "12:05" is 12 * 60 + 5 = 725. "0:00" is
    // well formed but out of range, and "2:3" lacks the second digit its seconds need.
    const Case cases[] = {
        { "2:30", 150 },
        { "0:45", 45 },
        { "1:05", 65 },
        { "12:05", 725 },
        { "05:07", 307 },
        { "59:59", 3599 },
        { "0:01", 1 },
        { " 2:30 ", 150 },
        { "0:00", std::nullopt },
        { "1000", std::nullopt },
        { "1e309", std::nullopt },
        { "2:3", std::nullopt },
        { "60:00", std::nullopt },
        { "5:60", std::nullopt },
        { "99:99", std::nullopt },
        { "-1:00", std::nullopt },
        { "1,5", std::nullopt },
        { "2.30", std::nullopt },
        { "1:2:3", std::nullopt },
        { ":", std::nullopt },
        { "", std::nullopt },
        { "abc", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit field;
        TWPollingTimerFormatter::toolbarTimerControlFormatter(&field)->attachTo(&field);
        QTest::keyClicks(&field, QString::fromLatin1(c.typed));
        // QLineEdit drops a key whose result its validator calls Invalid, so refused text such as
        // "abc" has to count as unfinished to stay in the field.
        EXPECT_EQ(field.text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(field.hasAcceptableInput(), c.seconds.has_value());
        EXPECT_EQ(TWPollingTimerFormatter::refusalMessage(field.text()).has_value(), !c.seconds);
        if (c.seconds) {
            EXPECT_EQ(TWPollingTimerFormatter::secondsFromString(field.text()), c.seconds);
        }
    }
    EXPECT_EQ(TWPollingTimerFormatter::refusalMessage(QStringLiteral("0:00")),
        QString::fromLatin1(kPollingTimerRefusalMessage));
}

TEST(PollingTimerField, TheValueReadsAsMinutesAndSeconds)
{
    QString value;
    QString error;
    EXPECT_TRUE(TWPollingTimerFormatter::getObjectValue(&value, QStringLiteral("05:07"), &error));
    EXPECT_EQ(value, QStringLiteral("05:07"));
    EXPECT_TRUE(TWPollingTimerFormatter::getObjectValue(&value, QStringLiteral("2:30"), &error));
    // The minutes are padded to two digits, so "2:30" comes back as "02:30" while "05:07" is
    // unchanged.
    EXPECT_EQ(value, QStringLiteral("02:30"));
    for (const char *text : { "", ":", "12:", "61:00", "ab:cd", "1:2:3", "5:7" }) {
        // Cleared so that the message of the previous text cannot satisfy the check for this one.
        error.clear();
        EXPECT_FALSE(TWPollingTimerFormatter::getObjectValue(&value, QString::fromLatin1(text), &error))
            << text;
        EXPECT_EQ(error, QStringLiteral("Invalid date format")) << text;
    }
    EXPECT_EQ(
        TWPollingTimerFormatter::stringForObjectValue(QStringLiteral("03:00")), QStringLiteral("03:00"));
}

TEST(DraggableWindow, ADragMovesTheWindowAndStopsItsTopEdgeAtTheTopOfTheScreen)
{
    TWDraggableWindow window;
    window.setGeometry(200, 200, 210, 50);
    window.show();
    // Positions are relative to the window and mapped to the screen from where it stands at that
    // moment, so each move counts from the last result. A move has no button of its own; the held
    // left button is in the buttons state.
    const auto send = [&window](QEvent::Type type, const QPointF &at) {
        QMouseEvent event(type, at, window.mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(10, 10));
    EXPECT_EQ(window.initialLoc(), QPointF(10, 10));
    EXPECT_EQ(window.geometry(), QRect(200, 200, 210, 50));
    send(QEvent::MouseMove, QPointF(40, 30));
    // The grab point (10, 10) stays under the pointer: 40 - 10 = 30 right and 30 - 10 = 20 down,
    // from (200, 200) to (230, 220).
    EXPECT_EQ(window.geometry(), QRect(230, 220, 210, 50));
    // From (230, 220) this asks for x = 230 - 500 - 10 = -280 and y = 220 - 900 - 10 = -690. The
    // left edge may leave the screen, but the top is held at that of the usable area.
    send(QEvent::MouseMove, QPointF(-500, -900));
    EXPECT_EQ(
        window.geometry(), QRect(-280, QApplication::primaryScreen()->availableGeometry().top(), 210, 50));
}

} // namespace
