#pragma once
// The focus of a live session's floating windows (the toolbars, the poll window): shown, they tell the window
// system that they take no focus, so that the window in front (the presentation) keeps it; clicked, they take
// it, so that Ctrl+Q reaches the application menu, which a right click also shows. Clicks and keys go
// through the window as the platform delivers them.
#include "widgets/ApplicationMenu.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// The application menu's actions for the test's life, counting the quits.
class CountedApplicationMenu {
public:
    CountedApplicationMenu()
    {
        ApplicationMenu::setActions({ {}, {}, {}, [this] { ++quits; } });
    }
    ~CountedApplicationMenu() { ApplicationMenu::setActions({}); }
    CountedApplicationMenu(const CountedApplicationMenu &) = delete;
    CountedApplicationMenu &operator=(const CountedApplicationMenu &) = delete;
    int quits = 0;
};

// Whether the window system is told that the window takes no focus (as it shows, so that the window in
// front keeps it).
inline bool refusesFocus(const QWidget *window)
{
    return window->windowHandle() != nullptr
        && window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

// at: a place in window that holds no control.
inline void expectFocusOnlyWhenClicked(QWidget *window, const QPoint &at, const CountedApplicationMenu &menu)
{
    QWidget presentation;
    presentation.setWindowTitle(QStringLiteral("presentation"));
    presentation.show();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(refusesFocus(window)) << "shown, it leaves the focus where it was";

    QWindow *handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    EXPECT_FALSE(refusesFocus(window));
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << "clicked, it takes the focus";
    QTest::keyClick(handle, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(menu.quits, 1) << "Ctrl+Q reaches Quit";

    QTest::mouseClick(handle, Qt::RightButton, {}, at);
    auto *items = window->findChild<QMenu *>(QStringLiteral("applicationMenu"));
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->isVisible()) << "a right click shows the application menu";
    QAction *quit = items->findChild<QAction *>(QStringLiteral("quitMenuItem"));
    ASSERT_NE(quit, nullptr);
    items->close();
    quit->trigger();
    EXPECT_EQ(menu.quits, 2);

    // Once the focus has gone elsewhere, the window shows again without taking it.
    presentation.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&presentation));
    EXPECT_TRUE(refusesFocus(window));
    window->hide();
}
