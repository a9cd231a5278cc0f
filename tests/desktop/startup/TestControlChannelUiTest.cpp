// The test control channel that whole-program tests drive the application through: visible widgets found
// by name, text, class and ancestor, fields typed into, buttons (plain and toolbar) and cells clicked after
// the reply, keys typed as the keyboard types them, and requests that match nothing answered as failures;
// over its local socket too.
#include "startup/TestControlChannel.h"
#include "widgets/TWToolbarButtons.h"

#include "FakeService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class TestControlChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&m_window);
        m_window.setObjectName(u"window"_s);
        m_field = new QLineEdit(&m_window);
        m_field->setObjectName(u"field"_s);
        m_button = new QPushButton(u"Sign In"_s, &m_window);
        m_toolbarButton = new TWToolbarButtons(QRect(0, 0, 40, 20), &m_window);
        m_toolbarButton->setObjectName(u"toolbarButton"_s);
        m_toolbarButton->setFixedSize(40, 20);
        m_toolbarButton->setAction([this](TWToolbarButtons *) { ++m_toolbarClicks; }, &m_window);
        auto *hidden = new QLabel(u"Sign In"_s, &m_window);
        hidden->hide();
        for (QWidget *widget : { static_cast<QWidget *>(m_field), static_cast<QWidget *>(m_button),
                 static_cast<QWidget *>(m_toolbarButton), static_cast<QWidget *>(hidden) })
            layout->addWidget(widget);
        QObject::connect(m_button, &QPushButton::clicked, [this] { ++m_buttonClicks; });
        m_window.show();
    }

    static QJsonObject ask(const QJsonObject &request) { return TestControlChannel::handle(request); }

    QWidget m_window;
    QLineEdit *m_field = nullptr;
    QPushButton *m_button = nullptr;
    TWToolbarButtons *m_toolbarButton = nullptr;
    int m_buttonClicks = 0;
    int m_toolbarClicks = 0;
};

} // namespace

TEST_F(TestControlChannelTest, FindsTypesAndClicksVisibleWidgets)
{
    const QJsonArray found
        = ask({ { u"cmd"_s, u"list"_s }, { u"text"_s, u"Sign In"_s } })[u"widgets"_s].toArray();
    ASSERT_EQ(found.size(), 1) << "the hidden label does not count";
    EXPECT_EQ(found.first()[u"class"_s].toString(), u"QPushButton"_s);
    EXPECT_EQ(ask({ { u"cmd"_s, u"list"_s }, { u"class"_s, u"QLineEdit"_s },
                  { u"within"_s, u"window"_s } })[u"widgets"_s]
                  .toArray()
                  .size(),
        1);

    EXPECT_TRUE(ask({ { u"cmd"_s, u"setText"_s }, { u"name"_s, u"field"_s },
        { u"value"_s, u"ada@kelo.local"_s } })[u"ok"_s]
                    .toBool());
    EXPECT_EQ(m_field->text(), u"ada@kelo.local"_s);

    EXPECT_TRUE(ask({ { u"cmd"_s, u"click"_s }, { u"text"_s, u"Sign In"_s } })[u"ok"_s].toBool());
    EXPECT_TRUE(ask({ { u"cmd"_s, u"click"_s }, { u"name"_s, u"toolbarButton"_s } })[u"ok"_s].toBool());
    EXPECT_EQ(m_buttonClicks, 0) << "clicks run after the reply";
    ASSERT_TRUE(waitUntil(
        [this] { return m_buttonClicks == 1 && m_toolbarClicks == 1; }, std::chrono::milliseconds(2000)))
        << m_buttonClicks << " " << m_toolbarClicks;
    EXPECT_EQ(m_toolbarButton->state(), 1);

    EXPECT_FALSE(ask({ { u"cmd"_s, u"click"_s }, { u"name"_s, u"nothing"_s } })[u"ok"_s].toBool());
    EXPECT_FALSE(ask({ { u"cmd"_s, u"setText"_s }, { u"text"_s, u"Sign In"_s } })[u"ok"_s].toBool());
    EXPECT_FALSE(ask({ { u"cmd"_s, u"drag"_s } })[u"ok"_s].toBool());
    m_button->setEnabled(false);
    EXPECT_FALSE(ask({ { u"cmd"_s, u"click"_s }, { u"text"_s, u"Sign In"_s } })[u"ok"_s].toBool());
}

TEST_F(TestControlChannelTest, AnswersEachLineOverItsSocket)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"control.sock"_s);
    TestControlChannel channel(path);
    ASSERT_TRUE(channel.isListening());
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("not json\n{\"cmd\":\"list\",\"name\":\"field\"}\n");
    QList<QJsonObject> replies;
    ASSERT_TRUE(waitUntil([&] {
        while (socket.canReadLine())
            replies.append(QJsonDocument::fromJson(socket.readLine()).object());
        return replies.size() == 2;
    }));
    EXPECT_FALSE(replies.at(0)[u"ok"_s].toBool());
    EXPECT_EQ(replies.at(1)[u"widgets"_s].toArray().size(), 1);
}

TEST_F(TestControlChannelTest, TypesKeyByKeyAsTheKeyboardDoes)
{
    // What only typing gives: textEdited for each key, as the windows that react to typing listen to.
    QStringList edits;
    QObject::connect(m_field, &QLineEdit::textEdited, [&edits](const QString &text) { edits.append(text); });
    m_field->setText(u"old"_s);

    EXPECT_TRUE(
        ask({ { u"cmd"_s, u"type"_s }, { u"name"_s, u"field"_s }, { u"value"_s, u"Né 1"_s } })[u"ok"_s]
            .toBool());
    EXPECT_EQ(m_field->text(), u"oldNé 1"_s) << "typing adds to what the field holds";
    EXPECT_EQ(edits, QStringList({ u"oldN"_s, u"oldNé"_s, u"oldNé "_s, u"oldNé 1"_s }));
    EXPECT_EQ(m_window.focusWidget(), m_field);

    // With "replace" what the field holds is selected first; with no selector the focused widget is typed
    // into.
    m_window.activateWindow();
    ASSERT_TRUE(waitUntil([this] { return m_window.isActiveWindow(); }));
    EXPECT_TRUE(
        ask({ { u"cmd"_s, u"type"_s }, { u"value"_s, u"ab"_s }, { u"replace"_s, true } })[u"ok"_s].toBool());
    EXPECT_EQ(m_field->text(), u"ab"_s);
    EXPECT_EQ(edits.last(), u"ab"_s);

    // Refused as a keyboard would be: nothing there, a widget that takes no keys, a disabled or covered
    // field.
    EXPECT_FALSE(
        ask({ { u"cmd"_s, u"type"_s }, { u"name"_s, u"nothing"_s }, { u"value"_s, u"x"_s } })[u"ok"_s]
            .toBool());
    m_field->setEnabled(false);
    EXPECT_FALSE(ask({ { u"cmd"_s, u"type"_s }, { u"name"_s, u"field"_s }, { u"value"_s, u"x"_s } })[u"ok"_s]
                     .toBool());
    m_field->setEnabled(true);
    QLabel cover(&m_window);
    cover.setObjectName(u"cover"_s);
    cover.setGeometry(m_field->geometry());
    cover.show();
    cover.raise();
    EXPECT_FALSE(ask({ { u"cmd"_s, u"type"_s }, { u"name"_s, u"cover"_s }, { u"value"_s, u"x"_s } })[u"ok"_s]
                     .toBool());
    const QJsonObject covered
        = ask({ { u"cmd"_s, u"type"_s }, { u"name"_s, u"field"_s }, { u"value"_s, u"x"_s } });
    EXPECT_FALSE(covered[u"ok"_s].toBool());
    EXPECT_TRUE(covered[u"error"_s].toString().contains(u"covered"_s))
        << covered[u"error"_s].toString().toStdString();
    EXPECT_EQ(m_field->text(), u"ab"_s);
}

TEST_F(TestControlChannelTest, AWidgetUnderAnotherWindowCannotBeClicked)
{
    // The window the pointer would land on is the one on top at the point, whatever its own layout says.
    QWidget over(nullptr, Qt::Window);
    over.setObjectName(u"over"_s);
    over.setGeometry(QRect(m_button->mapToGlobal(QPoint(0, 0)), m_button->size()).adjusted(-10, -10, 10, 10));
    over.show();
    over.raise();
    ASSERT_TRUE(waitUntil([&over] { return over.isVisible(); }));
    const QJsonObject covered = ask({ { u"cmd"_s, u"click"_s }, { u"text"_s, u"Sign In"_s } });
    EXPECT_FALSE(covered[u"ok"_s].toBool());
    EXPECT_TRUE(covered[u"error"_s].toString().contains(u"covered"_s))
        << covered[u"error"_s].toString().toStdString();

    over.hide();
    EXPECT_TRUE(ask({ { u"cmd"_s, u"click"_s }, { u"text"_s, u"Sign In"_s } })[u"ok"_s].toBool());
    EXPECT_TRUE(waitUntil([this] { return m_buttonClicks == 1; }));
}

TEST_F(TestControlChannelTest, ClicksAnItemViewsCellOrATabWhereThePointerWould)
{
    auto *list = new QListWidget(&m_window);
    list->setObjectName(u"list"_s);
    for (int i = 0; i < 40; ++i)
        list->addItem(u"row %1"_s.arg(i));
    m_window.layout()->addWidget(list);
    ASSERT_TRUE(waitUntil([list] { return list->isVisible() && list->viewport()->height() > 20; }));
    QStringList clicked;
    QObject::connect(
        list, &QListWidget::itemClicked, [&clicked](QListWidgetItem *item) { clicked.append(item->text()); });

    // A row far down the list is scrolled into view and clicked at its centre.
    EXPECT_TRUE(
        ask({ { u"cmd"_s, u"click"_s }, { u"name"_s, u"list"_s }, { u"row"_s, 37 } })[u"ok"_s].toBool());
    ASSERT_TRUE(waitUntil([&clicked] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked, QStringList { u"row 37"_s });
    EXPECT_EQ(list->currentRow(), 37);

    EXPECT_FALSE(
        ask({ { u"cmd"_s, u"click"_s }, { u"name"_s, u"list"_s }, { u"row"_s, 40 } })[u"ok"_s].toBool());
    EXPECT_FALSE(
        ask({ { u"cmd"_s, u"click"_s }, { u"name"_s, u"field"_s }, { u"row"_s, 0 } })[u"ok"_s].toBool());

    // A tab bar's tabs are clicked the same way, and its text is their titles.
    auto *tabs = new QTabBar(&m_window);
    tabs->setObjectName(u"tabs"_s);
    tabs->addTab(u"Active"_s);
    tabs->addTab(u"Removed"_s);
    m_window.layout()->addWidget(tabs);
    ASSERT_TRUE(waitUntil([tabs] { return tabs->isVisible() && tabs->tabRect(1).isValid(); }));
    EXPECT_EQ(
        ask({ { u"cmd"_s, u"list"_s }, { u"name"_s, u"tabs"_s } })[u"widgets"_s][0][u"text"_s].toString(),
        u"Active\nRemoved"_s);
    EXPECT_TRUE(
        ask({ { u"cmd"_s, u"click"_s }, { u"name"_s, u"tabs"_s }, { u"row"_s, 1 } })[u"ok"_s].toBool());
    EXPECT_TRUE(waitUntil([tabs] { return tabs->currentIndex() == 1; }));
    EXPECT_FALSE(
        ask({ { u"cmd"_s, u"click"_s }, { u"name"_s, u"tabs"_s }, { u"row"_s, 2 } })[u"ok"_s].toBool());
}

TEST_F(TestControlChannelTest, ChoosesAnOpenMenusItemWhereThePointerWould)
{
    QMenu menu;
    menu.setObjectName(u"menu"_s);
    QStringList triggered;
    for (const QString &title : { u"&Profile"_s, u"Sign Out"_s, u"Disabled"_s }) {
        QAction *action = menu.addAction(title);
        QObject::connect(action, &QAction::triggered, [&triggered, title] { triggered.append(title); });
    }
    menu.actions().last()->setEnabled(false);
    menu.popup(m_window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(waitUntil([&menu] { return menu.isVisible(); }));
    EXPECT_EQ(
        ask({ { u"cmd"_s, u"list"_s }, { u"name"_s, u"menu"_s } })[u"widgets"_s][0][u"text"_s].toString(),
        u"Profile\nSign Out\nDisabled"_s);

    EXPECT_FALSE(
        ask({ { u"cmd"_s, u"choose"_s }, { u"name"_s, u"menu"_s }, { u"value"_s, u"Disabled"_s } })[u"ok"_s]
            .toBool());
    EXPECT_FALSE(
        ask({ { u"cmd"_s, u"choose"_s }, { u"name"_s, u"menu"_s }, { u"value"_s, u"Quit"_s } })[u"ok"_s]
            .toBool());
    EXPECT_TRUE(
        ask({ { u"cmd"_s, u"choose"_s }, { u"name"_s, u"menu"_s }, { u"value"_s, u"Profile"_s } })[u"ok"_s]
            .toBool());
    ASSERT_TRUE(waitUntil([&triggered] { return !triggered.isEmpty(); }));
    EXPECT_EQ(triggered, QStringList { u"&Profile"_s });
    EXPECT_TRUE(waitUntil([&menu] { return !menu.isVisible(); })) << "the menu closes as it does for a click";
}
