// The test control channel that whole-program tests locate widgets and read state through: visible widgets
// found by name, text, class and ancestor; their place on screen and in their window, a cell's (of an item
// view or a collection view), a tab's and a menu item's; what blocks or covers them; no command that acts;
// over its local socket too.
#include "startup/TestControlChannel.h"

#include "FakeService.h"
#include "widgets/TWCollectionView.h"
#include "widgets/TWCollectionViewCell.h"
#include "widgets/TWCollectionViewDataSource.h"

#include <QCoreApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sends JSON requests about a small shown window to the control channel and checks the replies
// against what Qt itself reports for the same widgets. The fixture builds that window afresh for
// each test, and the tests add lists, tabs, dialogs and menus to it or beside it. Most requests go
// straight to the channel's static handler in this process; one test sends them through a local
// socket instead. What a test adds is mostly waited for until it is visible or laid out before the
// channel is asked, since a place read earlier could still change.
class TestControlChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&m_window);
        m_window.setObjectName(u"window"_s);
        m_field = new QLineEdit(&m_window);
        m_field->setObjectName(u"field"_s);
        m_button = new QPushButton(u"Sign In"_s, &m_window);
        // Carries the same text as the button, so a search by text that ignored visibility would
        // find two widgets instead of one.
        auto *hidden = new QLabel(u"Sign In"_s, &m_window);
        hidden->hide();
        for (QWidget *widget : { static_cast<QWidget *>(m_field), static_cast<QWidget *>(m_button),
                 static_cast<QWidget *>(hidden) })
            layout->addWidget(widget);
        // Keeps the window off the screen's origin, so that window and screen coordinates differ
        // and a mix-up of the two shows in the tests.
        m_window.move(40, 30);
        m_window.show();
        // windowHandle() is null until the native window exists, and the tests read winId()
        // through it; exposure comes later still, from the window system.
        waitUntil(
            [this] { return m_window.windowHandle() != nullptr && m_window.windowHandle()->isExposed(); });
    }

    static QJsonObject ask(const QJsonObject &request) { return TestControlChannel::handle(request); }
    // Takes the request by value because it adds the command to it; insert() would replace a "cmd"
    // the caller had already set.
    static QJsonObject locate(QJsonObject request)
    {
        request.insert(u"cmd"_s, u"locate"_s);
        return ask(request);
    }

    QWidget m_window;
    // Owned by m_window as its children, so these pointers hold for the whole test and are not
    // deleted here.
    QLineEdit *m_field = nullptr;
    QPushButton *m_button = nullptr;
};

} // namespace

TEST_F(TestControlChannelTest, FindsVisibleWidgetsAndActsOnNone)
{
    const QJsonArray found
        = ask({ { u"cmd"_s, u"list"_s }, { u"text"_s, u"Sign In"_s } })[u"widgets"_s].toArray();
    // Stops the test here on a wrong count, since the next line reads the first element.
    ASSERT_EQ(found.size(), 1) << "the hidden label does not count";
    EXPECT_EQ(found.first()[u"class"_s].toString(), u"QPushButton"_s);
    // Class and ancestor are combined: the one line edit inside the widget named "window".
    EXPECT_EQ(ask({ { u"cmd"_s, u"list"_s }, { u"class"_s, u"QLineEdit"_s },
                  { u"within"_s, u"window"_s } })[u"widgets"_s]
                  .toArray()
                  .size(),
        1);
    m_field->setText(u"ada@kelo.local"_s);
    EXPECT_EQ(ask({ { u"cmd"_s, u"property"_s }, { u"name"_s, u"field"_s },
                  { u"property"_s, u"text"_s } })[u"value"_s]
                  .toString(),
        u"ada@kelo.local"_s);
    // A name that matches no widget is a failed reply, not a success with an empty place.
    EXPECT_FALSE(ask({ { u"cmd"_s, u"locate"_s }, { u"name"_s, u"nothing"_s } })[u"ok"_s].toBool());

    // A test clicks and types through the display server; the channel takes no such request.
    int clicks = 0;
    // The counter is captured by reference and the connection lasts as long as the button, so
    // nothing may click the button after this test's body has ended.
    QObject::connect(m_button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // The request names an existing widget and also carries a value and a row, so a refusal can't
    // be put down to a missing argument.
    for (const QString &command : { u"click"_s, u"type"_s, u"setText"_s, u"choose"_s, u"key"_s }) {
        const QJsonObject reply = ask(
            { { u"cmd"_s, command }, { u"text"_s, u"Sign In"_s }, { u"value"_s, u"x"_s }, { u"row"_s, 0 } });
        EXPECT_FALSE(reply[u"ok"_s].toBool()) << command.toStdString();
        // The prefix shows that the command itself was refused, rather than that the lookup of the
        // widget failed.
        EXPECT_TRUE(reply[u"error"_s].toString().startsWith(u"Unknown command"_s)) << command.toStdString();
    }
    // Delivers events that a command might have queued, so a delayed click would be counted before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(m_field->text(), u"ada@kelo.local"_s);
}

TEST_F(TestControlChannelTest, AnswersEachLineOverItsSocket)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"control.sock"_s);
    // Declared after the folder, so the channel is destroyed before the folder that holds its
    // socket is removed.
    TestControlChannel channel(path);
    ASSERT_TRUE(channel.isListening());
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Two lines in one write: the channel must split them at the newline, and a line that isn't
    // JSON must get its own failed reply without costing the next one its answer.
    socket.write("not json\n{\"cmd\":\"list\",\"name\":\"field\"}\n");
    QList<QJsonObject> replies;
    ASSERT_TRUE(waitUntil([&] {
        // Reads whole lines only, as a reply may arrive in pieces; the list keeps what earlier
        // polls have read until both replies are in.
        while (socket.canReadLine())
            replies.append(QJsonDocument::fromJson(socket.readLine()).object());
        return replies.size() == 2;
    }));
    EXPECT_FALSE(replies.at(0)[u"ok"_s].toBool());
    EXPECT_EQ(replies.at(1)[u"widgets"_s].toArray().size(), 1);
}

TEST_F(TestControlChannelTest, LocatesAWidgetOnScreenAndInItsWindow)
{
    const QJsonObject place = locate({ { u"name"_s, u"field"_s } });
    ASSERT_TRUE(place[u"ok"_s].toBool());
    const QPoint global = m_field->mapToGlobal(QPoint(0, 0));
    const QPoint inWindow = m_field->mapTo(&m_window, QPoint(0, 0));
    EXPECT_EQ(QRect(place[u"x"_s].toInt(), place[u"y"_s].toInt(), place[u"width"_s].toInt(),
                  place[u"height"_s].toInt()),
        QRect(global, m_field->size()));
    EXPECT_EQ(QPoint(place[u"windowX"_s].toInt(), place[u"windowY"_s].toInt()), inWindow);
    EXPECT_NE(inWindow, global) << "the window is not at the screen's corner";
    // Read as a 64-bit integer because a native window id may not fit in an int.
    EXPECT_EQ(place[u"window"_s].toInteger(), qint64(m_window.windowHandle()->winId()));
    EXPECT_TRUE(place[u"exposed"_s].toBool());
    EXPECT_TRUE(place[u"enabled"_s].toBool());
    // A missing key also reads as an empty string, so this holds whether the channel leaves the
    // field out or sends it empty.
    EXPECT_EQ(place[u"blockedBy"_s].toString(), QString());
    EXPECT_EQ(place[u"coveredBy"_s].toString(), QString());

    // A widget has keyboard focus only while its window is active, and activation is up to the
    // window system, hence the wait below.
    m_window.activateWindow();
    m_field->setFocus();
    ASSERT_TRUE(waitUntil([this] { return m_field->hasFocus(); }));
    EXPECT_TRUE(locate({ { u"name"_s, u"field"_s } })[u"focused"_s].toBool());
    EXPECT_FALSE(locate({ { u"text"_s, u"Sign In"_s } })[u"focused"_s].toBool());
    // A disabled button is still found; the reply just says that it is disabled.
    m_button->setEnabled(false);
    EXPECT_FALSE(locate({ { u"text"_s, u"Sign In"_s } })[u"enabled"_s].toBool());
}

TEST_F(TestControlChannelTest, SaysWhatCoversOrBlocksAWidget)
{
    // A widget of the same window over the field's centre.
    QLabel cover(&m_window);
    cover.setObjectName(u"cover"_s);
    // Both are children of the same window, so the field's geometry can be used as it is; the
    // label is not in the layout, which would otherwise move it.
    cover.setGeometry(m_field->geometry());
    cover.show();
    cover.raise();
    // A covering widget is described by its class name and then its object name in quotes.
    EXPECT_EQ(locate({ { u"name"_s, u"field"_s } })[u"coveredBy"_s].toString(), u"QLabel \"cover\""_s);
    EXPECT_EQ(locate({ { u"name"_s, u"cover"_s } })[u"coveredBy"_s].toString(), QString());
    cover.hide();

    // Another window over the button: the one on top at the point.
    QWidget over(nullptr, Qt::Window);
    over.setObjectName(u"over"_s);
    // A top-level window is placed in screen coordinates, hence the mapping; the margin of 10 on
    // each side turns an 80 by 24 button into a 100 by 44 window around it.
    over.setGeometry(QRect(m_button->mapToGlobal(QPoint(0, 0)), m_button->size()).adjusted(-10, -10, 10, 10));
    over.show();
    over.raise();
    ASSERT_TRUE(waitUntil([&over] { return over.isVisible(); }));
    EXPECT_EQ(locate({ { u"text"_s, u"Sign In"_s } })[u"coveredBy"_s].toString(), u"QWidget \"over\""_s);
    over.hide();

    // An application-modal window blocks every other window but not its own child windows; a window-modal
    // one only the window it belongs to.
    QDialog modal;
    modal.setObjectName(u"modal"_s);
    // Modality has to be set before the dialog is shown, as a change to a visible window has no
    // effect until it is shown again.
    modal.setWindowModality(Qt::ApplicationModal);
    modal.setGeometry(700, 500, 100, 60);
    auto *inModal = new QPushButton(u"Inside"_s, &modal);
    // The window flag makes this a top-level window although it has a parent. Being declared after
    // the dialog, it is destroyed first and leaves its parent's child list, so the dialog does not
    // try to delete an object on the stack.
    QWidget modalsChild(&modal, Qt::Window);
    auto *inChild = new QPushButton(u"In child"_s, &modalsChild);
    modal.show();
    modalsChild.show();
    ASSERT_TRUE(waitUntil([&modalsChild] { return modalsChild.isVisible(); }));
    EXPECT_EQ(locate({ { u"text"_s, u"Sign In"_s } })[u"blockedBy"_s].toString(), u"QDialog \"modal\""_s);
    EXPECT_EQ(locate({ { u"text"_s, inModal->text() } })[u"blockedBy"_s].toString(), QString());
    EXPECT_EQ(locate({ { u"text"_s, inChild->text() } })[u"blockedBy"_s].toString(), QString());
    // Both go away before the next case, where an application-modal dialog still open would block
    // the other windows too.
    modalsChild.hide();
    modal.hide();

    // Has no parent, so it lies outside the window that the sheet below belongs to.
    QWidget other;
    auto *inOther = new QPushButton(u"Elsewhere"_s, &other);
    other.setGeometry(700, 100, 100, 60);
    other.show();
    // The parent decides which window a window-modal dialog blocks.
    QDialog sheet(&m_window);
    sheet.setObjectName(u"sheet"_s);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.setGeometry(700, 300, 100, 60);
    sheet.show();
    ASSERT_TRUE(waitUntil([&sheet] { return sheet.isVisible(); }));
    EXPECT_EQ(locate({ { u"text"_s, u"Sign In"_s } })[u"blockedBy"_s].toString(), u"QDialog \"sheet\""_s);
    EXPECT_EQ(locate({ { u"text"_s, inOther->text() } })[u"blockedBy"_s].toString(), QString());
}

TEST_F(TestControlChannelTest, LocatesACellATabAndAMenuItem)
{
    auto *list = new QListWidget(&m_window);
    list->setObjectName(u"list"_s);
    // Enough rows that row 37 starts out below the visible part and has to be scrolled to.
    for (int i = 0; i < 40; ++i)
        list->addItem(u"row %1"_s.arg(i));
    m_window.layout()->addWidget(list);
    ASSERT_TRUE(waitUntil([list] { return list->isVisible() && list->viewport()->height() > 20; }));

    // A row far down the list is brought into view; its place is the row's, on screen.
    const QJsonObject cell = locate({ { u"name"_s, u"list"_s }, { u"row"_s, 37 } });
    ASSERT_TRUE(cell[u"ok"_s].toBool()) << cell[u"error"_s].toString().toStdString();
    // Taken after the request, which may scroll the rows but leaves the viewport where it is.
    const QRect shown(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
    // The middle of the reported cell, where a test would click: x 50 and width 201 give 50 + 100
    // = 150.
    const QPoint centre(cell[u"x"_s].toInt() + cell[u"width"_s].toInt() / 2,
        cell[u"y"_s].toInt() + cell[u"height"_s].toInt() / 2);
    EXPECT_TRUE(shown.contains(centre));
    // Maps the point back into the list and asks which item is there, so a place of the right size
    // but on a neighbouring row would fail.
    EXPECT_EQ(list->itemAt(list->viewport()->mapFromGlobal(centre))->text(), u"row 37"_s);
    EXPECT_EQ(cell[u"window"_s].toInteger(), qint64(m_window.windowHandle()->winId()));

    // Rows count from 0, so 40 is one past the last; a line edit has no rows at all, not even row
    // 0.
    for (const QJsonObject &missing : { QJsonObject { { u"name"_s, u"list"_s }, { u"row"_s, 40 } },
             QJsonObject { { u"name"_s, u"field"_s }, { u"row"_s, 0 } } })
        EXPECT_FALSE(locate(missing)[u"ok"_s].toBool());

    auto *tabs = new QTabBar(&m_window);
    tabs->setObjectName(u"tabs"_s);
    tabs->addTab(u"Active"_s);
    tabs->addTab(u"Removed"_s);
    m_window.layout()->addWidget(tabs);
    ASSERT_TRUE(waitUntil([tabs] { return tabs->isVisible() && tabs->tabRect(1).isValid(); }));
    // The titles of a tab bar come back as one text, a line for each tab.
    EXPECT_EQ(
        ask({ { u"cmd"_s, u"list"_s }, { u"name"_s, u"tabs"_s } })[u"widgets"_s][0][u"text"_s].toString(),
        u"Active\nRemoved"_s);
    // For a tab bar the row is the tab's index, so 1 is the second tab.
    const QJsonObject tab = locate({ { u"name"_s, u"tabs"_s }, { u"row"_s, 1 } });
    EXPECT_EQ(
        QPoint(tab[u"x"_s].toInt(), tab[u"y"_s].toInt()), tabs->mapToGlobal(tabs->tabRect(1).topLeft()));
    EXPECT_FALSE(locate({ { u"name"_s, u"tabs"_s }, { u"row"_s, 2 } })[u"ok"_s].toBool());

    // A collection view's cell (the results window's question strip) far down its scroll area: brought into
    // view, its place the cell's, where a click selects that cell.
    struct Cells : TWCollectionViewDataSource {
        quint64 numberOfCellsInCollectionView(TWCollectionView *) override { return 40; }
        TWCollectionViewCell *collectionView(TWCollectionView *view, quint64) override
        {
            // A cell no longer in use is taken again if there is one; otherwise a new one is made
            // with the same identifier, so that it can be found for reuse later.
            TWCollectionViewCell *cell = view->dequeueReusableCellWithIdentifier(u"cell"_s);
            return cell != nullptr ? cell : new TWCollectionViewCell(u"cell"_s);
        }
    } cells;
    auto *scroll = new QScrollArea(&m_window);
    // With one column of cells 50 high, row 37 begins at least 37 × 50 = 1850 down, far outside
    // these 120 pixels.
    scroll->setFixedHeight(120);
    auto *grid = new TWCollectionView;
    grid->setObjectName(u"grid"_s);
    grid->setCellSize(QSizeF(80, 50));
    grid->setDesiredNumberOfColumns(1);
    grid->setDataSource(&cells);
    // The scroll area takes ownership of the grid, which is why it was made without a parent.
    scroll->setWidget(grid);
    m_window.layout()->addWidget(scroll);
    grid->reloadData();
    ASSERT_TRUE(waitUntil([grid] { return grid->isVisible() && grid->numberOfCells() == 40; }));
    const QJsonObject far = locate({ { u"name"_s, u"grid"_s }, { u"row"_s, 37 } });
    ASSERT_TRUE(far[u"ok"_s].toBool()) << far[u"error"_s].toString().toStdString();
    const QPoint farCentre(far[u"x"_s].toInt() + far[u"width"_s].toInt() / 2,
        far[u"y"_s].toInt() + far[u"height"_s].toInt() / 2);
    EXPECT_TRUE(
        QRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size()).contains(farCentre));
    EXPECT_EQ(grid->indexOfCellAtPoint(grid->mapFromGlobal(farCentre)), 37U);
    EXPECT_EQ(far[u"coveredBy"_s].toString(), QString());
    EXPECT_FALSE(locate({ { u"name"_s, u"grid"_s }, { u"row"_s, 40 } })[u"ok"_s].toBool());
    // The grid lives on with the window while the data source ends with this function, so the two
    // are parted here.
    grid->setDataSource(nullptr);

    QMenu menu;
    menu.setObjectName(u"menu"_s);
    // The ampersand marks a keyboard mnemonic; the text in the reply below comes without it.
    for (const QString &title : { u"&Profile"_s, u"Sign Out"_s, u"Disabled"_s })
        menu.addAction(title);
    menu.actions().last()->setEnabled(false);
    // popup() returns at once, where exec() would hold the test until the menu closed.
    menu.popup(m_window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(waitUntil([&menu] { return menu.isVisible(); }));
    EXPECT_EQ(
        ask({ { u"cmd"_s, u"list"_s }, { u"name"_s, u"menu"_s } })[u"widgets"_s][0][u"text"_s].toString(),
        u"Profile\nSign Out\nDisabled"_s);
    // A menu item is chosen by its title, not by a row.
    const QJsonObject item = locate({ { u"name"_s, u"menu"_s }, { u"item"_s, u"Sign Out"_s } });
    EXPECT_EQ(QPoint(item[u"x"_s].toInt(), item[u"y"_s].toInt()),
        menu.mapToGlobal(menu.actionGeometry(menu.actions().at(1)).topLeft()));
    EXPECT_TRUE(item[u"enabled"_s].toBool());
    // The state is the item's own: the menu around it is enabled.
    EXPECT_FALSE(locate({ { u"name"_s, u"menu"_s }, { u"item"_s, u"Disabled"_s } })[u"enabled"_s].toBool());
    EXPECT_FALSE(locate({ { u"name"_s, u"menu"_s }, { u"item"_s, u"Quit"_s } })[u"ok"_s].toBool());
    menu.hide();
}
