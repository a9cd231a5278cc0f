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

namespace {

struct Field {
    QLineEdit field;
    TWPollingTimerFormatter *formatter = TWPollingTimerFormatter::toolbarTimerControlFormatter(&field);

    Field() { formatter->attachTo(&field); }
    // Each key's result.
    QStringList type(const QString &keys)
    {
        QStringList texts;
        for (const QChar key : keys) {
            QTest::keyClicks(&field, QString(key));
            texts << field.text();
        }
        return texts;
    }
};

TEST(PollingTimerField, TypingBuildsMinutesAndSecondsWithTheCaretAtTheEnd)
{
    Field f;
    EXPECT_EQ(f.type(QStringLiteral("1234")),
        QStringList({ QStringLiteral("1:"), QStringLiteral("12:"), QStringLiteral("12:3"),
            QStringLiteral("12:34") }));
    EXPECT_EQ(f.field.cursorPosition(), 5);
    // A fifth digit is dropped.
    EXPECT_EQ(f.type(QStringLiteral("5")), QStringList({ QStringLiteral("12:34") }));
    EXPECT_TRUE(f.field.hasAcceptableInput());

    // Minutes and seconds past 59 stay as typed, never made 59: the field's check refuses them with a reason.
    Field nines;
    EXPECT_EQ(nines.type(QStringLiteral("9999")),
        QStringList({ QStringLiteral("9:"), QStringLiteral("99:"), QStringLiteral("99:9"),
            QStringLiteral("99:99") }));
    EXPECT_FALSE(nines.field.hasAcceptableInput());
    EXPECT_EQ(TWPollingTimerFormatter::refusalMessage(nines.field.text()),
        QString::fromLatin1(kPollingTimerRefusalMessage));
    EXPECT_EQ(TWPollingTimerFormatter::refusalMessage(QStringLiteral("59:59")), std::nullopt);
    // After one digit the caret sits before the trailing colon.
    Field one;
    one.type(QStringLiteral("7"));
    EXPECT_EQ(one.field.cursorPosition(), 1);
}

TEST(PollingTimerField, ALetterIsRefusedAndBackspaceOverTheColonTakesTheDigitBeforeIt)
{
    Field f;
    f.type(QStringLiteral("123"));
    EXPECT_EQ(f.type(QStringLiteral("a")), QStringList({ QStringLiteral("12:3") }));
    f.type(QStringLiteral("4"));
    f.field.setCursorPosition(3);
    QTest::keyClick(&f.field, Qt::Key_Backspace);
    EXPECT_EQ(f.field.text(), QStringLiteral("13:4"));
}

TEST(PollingTimerField, TheEditingRuleCase)
{
    const auto formatter
        = std::unique_ptr<TWPollingTimerFormatter>(TWPollingTimerFormatter::toolbarTimerControlFormatter());
    struct Case {
        QString proposed;
        int caret;
        QString original;
        QString expected;
        int expectedCaret;
    };
    const Case cases[] = {
        { QString(), 0, QStringLiteral("1:"), QStringLiteral(":"), 0 },
        { QStringLiteral("123"), 3, QStringLiteral("12"), QStringLiteral("12:3"), 4 },
        { QStringLiteral("75:61"), 5, QStringLiteral("75:6"), QStringLiteral("75:61"), 5 },
        // Deleting a digit elsewhere keeps the digit before the colon.
        { QStringLiteral("12:4"), 3, QStringLiteral("12:34"), QStringLiteral("12:4"), 4 },
    };
    for (const Case &c : cases) {
        const auto edit = formatter->isPartialStringValid(c.proposed, c.caret, c.original, 0);
        EXPECT_TRUE(edit.accepted) << c.proposed.toStdString();
        EXPECT_EQ(edit.text, c.expected) << c.proposed.toStdString();
        EXPECT_EQ(edit.caret, c.expectedCaret) << c.proposed.toStdString();
    }
    // A selection of two or more characters deleted over the colon is not widened.
    EXPECT_EQ(formatter->isPartialStringValid(QStringLiteral("14"), 1, QStringLiteral("12:34"), 3).text,
        QStringLiteral("14:"));
}

TEST(PollingTimerField, TheValueReadsAsMinutesAndSeconds)
{
    QString value;
    QString error;
    EXPECT_TRUE(TWPollingTimerFormatter::getObjectValue(&value, QStringLiteral("05:07"), &error));
    EXPECT_EQ(value, QStringLiteral("05:07"));
    EXPECT_TRUE(TWPollingTimerFormatter::getObjectValue(&value, QStringLiteral("5:7"), &error));
    EXPECT_EQ(value, QStringLiteral("05:07"));
    for (const char *text : { "", ":", "12:", "61:00", "ab:cd", "1:2:3" }) {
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
    const auto send = [&window](QEvent::Type type, const QPointF &at) {
        QMouseEvent event(type, at, window.mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(10, 10));
    EXPECT_EQ(window.initialLoc(), QPointF(10, 10));
    EXPECT_EQ(window.geometry(), QRect(200, 200, 210, 50));
    send(QEvent::MouseMove, QPointF(40, 30));
    EXPECT_EQ(window.geometry(), QRect(230, 220, 210, 50));
    send(QEvent::MouseMove, QPointF(-500, -900));
    EXPECT_EQ(
        window.geometry(), QRect(-280, QApplication::primaryScreen()->availableGeometry().top(), 210, 50));
}

} // namespace
