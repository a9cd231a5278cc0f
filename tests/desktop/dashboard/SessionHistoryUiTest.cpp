// The session history: the model's reused rows, marks, tint, date text and flags; the panel's cells,
// its one-session-at-a-time opening, its banners and confirmations; and deleting and ending sessions
// against the fake service on loopback.
#include "CredentialedApi.h"
#include "ScopedClock.h"

#include "dashboard/TWSessionHistoryViewController.h"

#include "courses/TWCourseView.h"
#include "dashboard/TWDashboardToolbarViewController.h"
#include "dashboard/TWDashboardWindowController.h"

#include "frame/TWDependencyResolver.h"
#include "results/TWExportModel.h"
#include "widgets/TWDashboardBannerViewController.h"
#include "widgets/TWIndexButton.h"
#include "widgets/TWProgressIndicatorView.h"

#include "doubles/ScriptedAlertPresenter.h"
#include "doubles/ScriptedSavePanel.h"
#include "notifications/NotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tests the session history from the inside out: the model's rows and flags, then the panel's
// cells, clicks and alerts, then deletes and ends answered by a scripted local service, and last
// the dashboard that loads the panel. Helpers build sessions, read the model's text and record
// posted notifications in order. Alerts and save dialogs are answered from scripts, so an answer
// has to be queued before the call that asks for it. The dashboard fixture extends the service
// fixture and shares its signed-in resolver.
const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;

// The defaults give a closed session. Passing std::nullopt as the end leaves the end date unset,
// and that is what makes a session count as running. The id is random on each call, so two
// sessions of one name stay distinct, and a test that needs the id must keep the returned pointer.
PastSessionV3Ptr session(const QString &name, uint64_t questions = 3, uint64_t graded = 0,
    std::optional<double> end = 1700000000.0, uint64_t type = 2)
{
    PastSessionV3Ptr s = PastSessionV3::pastSession();
    s->setIdentifier(VantryID::randomVantryID());
    s->setSessionName(name);
    s->setType(type);
    s->setQuestionCount(questions);
    s->setQuestionGradedCount(graded);
    s->setDateAdded(VantryDate(1690000000));
    if (end)
        s->setEndDate(VantryDate(*end));
    return s;
}

// The number is appended from 0 up: named(3, "second ") gives "second 0", "second 1" and "second
// 2".
QList<PastSessionV3Ptr> named(int count, const QString &prefix)
{
    QList<PastSessionV3Ptr> list;
    for (int i = 0; i < count; ++i)
        list.append(session(prefix + QString::number(i)));
    return list;
}

QString text(const TWSessionHistoryModel &model, int row, int column)
{
    return model.data(model.index(row, column), TWSessionHistoryModel::TextRole).toString();
}

// Looks at column 0 alone and takes a row as tinted when its background value is valid; an
// untinted row answers with an empty QVariant.
QList<int> tintedRows(const TWSessionHistoryModel &model)
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, 0), Qt::BackgroundRole).isValid())
            rows.append(row);
    return rows;
}

// What the panel posts, by name.
class Posted {
public:
    explicit Posted(const QList<const char *> &names)
    {
        // The null names no sender, so posts from a button, the table and the panel all land in
        // one list, in the order they were made.
        for (const char *name : names)
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name), nullptr,
                [this](const Notification &n) { m_posted.append(n); });
    }
    // The callbacks hold a pointer to this object, so they have to be taken off before its list is
    // destroyed.
    ~Posted() { NotificationCenter::defaultCenter().removeObserver(&m_listener); }
    const QList<Notification> &all() const { return m_posted; }

private:
    QObject m_listener;
    QList<Notification> m_posted;
};

// A fixed zone and an English locale, so dates read the same on every machine.
class ScopedZoneAndLocale {
public:
    ScopedZoneAndLocale()
        : m_hadTz(qEnvironmentVariableIsSet("TZ"))
        , m_oldTz(qgetenv("TZ"))
    {
        qputenv("TZ", "America/New_York");
        // Changing the variable alone need not reach the C library's zone data; tzset() makes it
        // read TZ again. The destructor does the same after it has put the old value back.
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ScopedZoneAndLocale()
    {
        QLocale::setDefault(m_oldLocale);
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // An unset TZ means the system's zone and an empty one means UTC, but qgetenv() returns empty
    // bytes for both, so whether it was set is kept separately.
    bool m_hadTz;
    QByteArray m_oldTz;
    // Default construction copies the default locale of that moment. Members are built before the
    // constructor's body runs, so this is the locale from before setDefault().
    QLocale m_oldLocale;
};

} // namespace

TEST(SessionHistoryModelTest, RowsAreReusedAndRefilledInTheServicesOrder)
{
    TWDependencyResolver resolver;
    TWSessionHistoryModel model(resolver);
    // Watches the model's signals through the whole test and aborts on a broken rule, such as rows
    // that change without notice, so the calls below also check how the model announces its
    // changes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(model.isExportAllButtonEnabled());
    EXPECT_TRUE(model.isTableViewEnabled());

    model.setSessions(named(5, u"first "_s));
    ASSERT_EQ(model.rowCount(), 5);
    // A copy taken before the list shrinks, so that the adapters of the first three rows can be
    // compared with those in use afterwards.
    const TWSessionHistoryTableAdapterList five = model.sessionAdapters();
    EXPECT_TRUE(model.isExportAllButtonEnabled());

    const QList<PastSessionV3Ptr> three = named(3, u"second "_s);
    model.setSessions(three);
    ASSERT_EQ(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model.sessionAdapters().at(row), five.at(row)) << "row " << row << " was made again";
        EXPECT_EQ(text(model, row, TWSessionHistoryModel::SessionNameColumn), three.at(row)->sessionName());
        EXPECT_EQ(model.sessionAdapters().at(row)->identifier(), *three.at(row)->identifier());
        // The adapter is the old one but the session behind it must be the new one; a reused row
        // that kept its former session would open or delete the wrong record.
        EXPECT_EQ(model.findSessionFromSessionsAdaptersAtIndex(row), three.at(row));
    }

    // A sort is undone by the next list.
    model.sort(TWSessionHistoryModel::SessionNameColumn, Qt::DescendingOrder);
    EXPECT_EQ(text(model, 0, TWSessionHistoryModel::SessionNameColumn), u"second 2"_s);
    model.setSessions(three);
    EXPECT_EQ(text(model, 0, TWSessionHistoryModel::SessionNameColumn), u"second 0"_s);

    model.setSessions({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.isExportAllButtonEnabled());
    // With no rows there is no running row, told by -1, and a lookup past the end gives null
    // instead of reading outside the list.
    EXPECT_EQ(model.calculateInProgressRow(), -1);
    EXPECT_EQ(model.findSessionFromSessionsAdaptersAtIndex(0), nullptr);
}

TEST(SessionHistoryModelTest, GradedMarksTintAndClosedIds)
{
    TWDependencyResolver resolver;
    TWSessionHistoryModel model(resolver);
    // A tick needs at least one question and all of them graded: 4 of 4 and the running 2 of 2 get
    // it, while 3 of 4, 0 of 1 and the empty 0 of 0 get a dash, although the last pair is equal
    // too.
    const QList<PastSessionV3Ptr> sessions {
        session(u"no questions"_s, 0, 0),
        session(u"all graded"_s, 4, 4),
        session(u"running"_s, 2, 2, std::nullopt),
        session(u"partly graded"_s, 4, 3),
        session(u"also running"_s, 1, 0, std::nullopt),
    };
    model.setSessions(sessions);
    const QStringList marks { u"-"_s, u"\u2713"_s, u"\u2713"_s, u"-"_s, u"-"_s };
    for (int row = 0; row < marks.size(); ++row)
        EXPECT_EQ(text(model, row, TWSessionHistoryModel::GradedColumn), marks.at(row)) << "row " << row;
    EXPECT_EQ(text(model, 0, TWSessionHistoryModel::QuestionsColumn), u"0"_s);

    // Only the first running row is tinted.
    EXPECT_EQ(model.calculateInProgressRow(), 2);
    EXPECT_EQ(tintedRows(model), QList<int> { 2 });
    EXPECT_EQ(model.data(model.index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xee, 0xee, 0xee));
    // Rows 2 and 4 have no end date and are skipped; the ids of 0, 1 and 3 keep the order of the
    // list.
    EXPECT_EQ(model.getClosedSessionIds(),
        (QStringList { sessions[0]->identifier()->description(), sessions[1]->identifier()->description(),
            sessions[3]->identifier()->description() }));

    // The tinted row is worked out from the new list, so a list without a running session must not
    // inherit the tint of the one before.
    model.setSessions({ session(u"closed"_s) });
    EXPECT_TRUE(tintedRows(model).isEmpty());
}

TEST(SessionHistoryModelTest, TheDateIsTheEndDateInTheLocalZone)
{
    ScopedZoneAndLocale fixed;
    // QDateTime takes a date and time without a zone as local time, so this helper means New York
    // wall-clock time only while the object above is alive.
    const auto local = [](int y, int m, int d, int h, int min) {
        return VantryDate(double(QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch()));
    };
    EXPECT_EQ(
        TWSessionHistoryModel::sessionHistoryDateText(local(2024, 5, 3, 14, 7)), u"May. 3, 2024 (2:07 PM)"_s);
    EXPECT_EQ(TWSessionHistoryModel::sessionHistoryDateText(local(2025, 1, 15, 9, 30)),
        u"Jan. 15, 2025 (9:30 AM)"_s);
    // 2024-11-20 04:00 UTC is still the evening before in New York.
    EXPECT_EQ(
        TWSessionHistoryModel::sessionHistoryDateText(VantryDate(1732075200)), u"Nov. 19, 2024 (11:00 PM)"_s);

    TWDependencyResolver resolver;
    TWSessionHistoryModel model(resolver);
    PastSessionV3Ptr ended = session(u"s"_s);
    // The session was added two days before it ended, so a column that read the wrong date would
    // show May 1 and fail.
    ended->setDateAdded(local(2024, 5, 1, 8, 0));
    ended->setEndDate(local(2024, 5, 3, 14, 7));
    model.setSessions({ ended });
    EXPECT_EQ(text(model, 0, TWSessionHistoryModel::DateColumn), u"May. 3, 2024 (2:07 PM)"_s);

    // Another language writes its own date and clock: no doubled full stop, no English order.
    struct Case {
        QLocale locale;
        VantryDate date;
        QString shown;
    };
    // Two minutes past midnight tells the clocks apart: the 12-hour form has to turn hour 0 into
    // 12:02 AM, while the German form keeps 00:02. The May date shows that German pads the day and
    // month to two digits.
    const Case cases[] = {
        { QLocale::c(), local(2026, 12, 15, 0, 2), u"Dec. 15, 2026 (12:02 AM)"_s },
        { QLocale(QLocale::German, QLocale::Germany), local(2026, 12, 15, 0, 2), u"15.12.26 (00:02)"_s },
        { QLocale(QLocale::German, QLocale::Germany), local(2024, 5, 3, 14, 7), u"03.05.24 (14:07)"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Needs no undoing here, since the scoped object at the top of the test puts the former
        // default back at its end.
        QLocale::setDefault(c.locale);
        EXPECT_EQ(TWSessionHistoryModel::sessionHistoryDateText(c.date), c.shown);
    }
    // The table asks at each paint: the language now, not the one it was filled in.
    EXPECT_EQ(text(model, 0, TWSessionHistoryModel::DateColumn), u"03.05.24 (14:07)"_s);
}

TEST(SessionHistoryModelTest, TheDashboardsControlsDecideTheFlagsAndTheDownloadTheIndicator)
{
    TWDependencyResolver resolver;
    TWSessionHistoryModel model(resolver);
    // The flag works the other way round from its name: true switches the table and the export
    // button off, and false lets them work again. The fixture's load() passes false for this
    // reason.
    model.setIsControlsEnabled(true);
    EXPECT_FALSE(model.isExportAllButtonEnabled());
    EXPECT_FALSE(model.isTableViewEnabled());
    model.setIsControlsEnabled(false);
    // The table is usable without rows, but the export button also wants at least one session.
    EXPECT_FALSE(model.isExportAllButtonEnabled());
    EXPECT_TRUE(model.isTableViewEnabled());
    model.setSessions({ session(u"a"_s) });
    model.setIsControlsEnabled(true);
    model.setIsControlsEnabled(false);
    EXPECT_TRUE(model.isExportAllButtonEnabled());

    EXPECT_TRUE(model.isExportProgressIndicatorHidden());
    // The signal is sent by hand in place of a real download, so this checks the link from the
    // export model to the indicator and nothing of the download itself.
    emit model.exportModel()->downloadInProgressChanged(true);
    EXPECT_FALSE(model.isExportProgressIndicatorHidden());
    emit model.exportModel()->downloadInProgressChanged(false);
    EXPECT_TRUE(model.isExportProgressIndicatorHidden());
}

class SessionHistoryPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        panel = std::make_unique<TWSessionHistoryViewController>(QRect(0, 0, 800, 500), resolver);
        panel->show();
    }
    // The order matters to the tests: the sessions go in first, then the controls are released,
    // and updateTable() comes last so that the cells read afterwards belong to the new rows.
    void load(const QList<PastSessionV3Ptr> &sessions)
    {
        panel->updateSessions(sessions);
        panel->updateIsControlsEnabled(false);
        panel->updateTable();
    }

    // Signed in nowhere.
    TWDependencyResolver resolver;
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> alertsInPlace { &alerts };
    // Declared last and so destroyed first, while the resolver and the scripted alerts are still
    // there.
    std::unique_ptr<TWSessionHistoryViewController> panel;
};

TEST_F(SessionHistoryPanel, RunningAndClosedRowsShowTheirOwnCells)
{
    load({ session(u"closed"_s), session(u"running"_s, 1, 0, std::nullopt) });
    TWIndexButton *closedName = panel->sessionNameButton(0);
    TWIndexButton *runningName = panel->sessionNameButton(1);
    ASSERT_TRUE(closedName && runningName);
    EXPECT_EQ(closedName->text(), u"closed"_s);
    // The colours and cursors tell the two kinds of row apart: a closed session's name looks like
    // a link, with blue text and a pointing hand, and a running one, which does not open, is plain
    // black.
    EXPECT_EQ(closedName->palette().color(QPalette::ButtonText), QColor::fromRgbF(0.27f, 0.63f, 0.84f));
    EXPECT_EQ(runningName->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(closedName->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(runningName->cursor().shape(), Qt::PointingHandCursor);

    // isVisibleTo() asks whether the widget would show if the panel did, so the answers do not
    // depend on the window really being on screen. A closed row has its date and a delete button,
    // a running one the progress label and an end button.
    EXPECT_TRUE(panel->dateLabel(0)->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->inProgressLabel(0)->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->deleteSessionButton(0)->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->endSessionButton(0)->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->dateLabel(1)->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->inProgressLabel(1)->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->deleteSessionButton(1)->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->endSessionButton(1)->isVisibleTo(panel.get()));
    EXPECT_EQ(panel->deleteSessionButton(0)->index(), 0);
    EXPECT_EQ(panel->endSessionButton(1)->index(), 1);
}

// The WCAG contrast ratio of two colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Undoes the sRGB curve, so that the weights below apply to linear light. The three
        // weights add up to 1, which gives white a luminance of 1 and black 0.
        const auto channel
            = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Dividing the lighter by the darker makes the order of the arguments irrelevant. Black and
    // white give 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(SessionHistoryPanel, ASelectedRowKeepsItsSessionNameReadable)
{
    load({ session(u"closed"_s), session(u"other"_s) });
    QTableView *table = panel->getTable();
    table->selectRow(0);
    // Lets the table place its cell widgets and take in the selection before its picture is
    // grabbed.
    QApplication::processEvents();
    const QImage rows = table->viewport()->grab().toImage();
    const QRect nameCell
        = table->visualRect(table->model()->index(0, TWSessionHistoryModel::SessionNameColumn));
    // Beside the name, in the selected row: what the name stands on.
    const QColor under = rows.pixelColor(nameCell.right() - 4, nameCell.center().y());
    const QColor name = panel->sessionNameButton(0)->palette().color(QPalette::ButtonText);
    // A selection colour close to the name's blue would bring the ratio near 1 and make the name
    // vanish into its row.
    EXPECT_GE(contrast(under, name), 2.0) << under.name().toStdString();
}

TEST_F(SessionHistoryPanel, OnlyOnePastSessionOpensUntilItsWindowsClose)
{
    load({ session(u"closed"_s), session(u"running"_s, 1, 0, std::nullopt), session(u"other"_s) });
    Posted posted(
        { kCourseSessionNameWasClickedNotification, kCourseSessionHistoryRowWasDoubleClickedNotification });

    // A running session opens neither by its name nor by a double click.
    QTest::mouseClick(panel->sessionNameButton(1), Qt::LeftButton);
    // rowDoubleClicked() takes no row and works on the table's current one, so the current index
    // has to be set first.
    panel->getTable()->setCurrentIndex(panel->model()->index(1, 2));
    panel->rowDoubleClicked();
    EXPECT_TRUE(posted.all().isEmpty());
    EXPECT_FALSE(panel->model()->isAnswerAndResultsWindowVisible());

    QTest::mouseClick(panel->sessionNameButton(2), Qt::LeftButton);
    ASSERT_EQ(posted.all().size(), 1);
    EXPECT_EQ(posted.all()[0].object, panel->sessionNameButton(2));
    EXPECT_EQ(posted.all()[0].userInfo.value(u"row"_s).toInt(), 2);
    // Row 2 is still open at this point, so neither a click on row 0's name nor a double click on
    // that row may post anything; the count stays at 1.
    QTest::mouseClick(panel->sessionNameButton(0), Qt::LeftButton);
    panel->getTable()->setCurrentIndex(panel->model()->index(0, 2));
    panel->rowDoubleClicked();
    EXPECT_EQ(posted.all().size(), 1);

    // This notification releases the hold. Row 0 is still the current row from above, so the same
    // call that was ignored a moment ago now gets through.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kAllResultsWindowsDidCloseNotification));
    panel->rowDoubleClicked();
    ASSERT_EQ(posted.all().size(), 2);
    EXPECT_EQ(
        posted.all()[1].name, QString::fromLatin1(kCourseSessionHistoryRowWasDoubleClickedNotification));
    EXPECT_EQ(posted.all()[1].object, panel->getTable());
    EXPECT_EQ(posted.all()[1].userInfo.value(u"row"_s).toInt(), 0);
}

TEST_F(SessionHistoryPanel, BannersSetTheStripHeightAndAnInactiveAttendanceHidesEither)
{
    Posted posted({ kDisplayAttendeesWindowNotification, kUnarchiveCourseNotification });
    EXPECT_EQ(panel->bannerHeight(), 0);
    panel->showArchivedCoursesBanner();
    EXPECT_EQ(panel->bannerHeight(), 40);
    panel->bannerViewController()->buttonAction();
    panel->updateIsAttendanceSessionActiveState(false);
    EXPECT_EQ(panel->bannerHeight(), 0);
    EXPECT_TRUE(panel->bannerViewController()->isHidden());
    panel->updateIsAttendanceSessionActiveState(true);
    EXPECT_EQ(panel->bannerHeight(), 40);
    EXPECT_TRUE(panel->model()->isAttendanceSessionActive());
    panel->bannerViewController()->buttonAction();
    // The same button was pressed under both banners, and what it posted tells which one was up:
    // first the archived course's, then the attendance's. Between them the false state had brought
    // the strip from 40 back to 0.
    ASSERT_EQ(posted.all().size(), 2);
    EXPECT_EQ(posted.all()[0].name, QString::fromLatin1(kUnarchiveCourseNotification));
    EXPECT_EQ(posted.all()[1].name, QString::fromLatin1(kDisplayAttendeesWindowNotification));
    EXPECT_EQ(posted.all()[1].object, panel.get());
}

TEST_F(SessionHistoryPanel, TheExportButtonOffersSessionFormatsForTheClosedSessionsOnly)
{
    ScriptedSavePanel savePanel;
    ScopedCurrent<SavePanel> savePanelInPlace(&savePanel);
    // The category serves as the description too, which is why the titles expected below read "lms
    // (.csv)" and "kelo (.json)".
    const auto format = [](const char *category, const char *extension) {
        auto f = std::make_shared<KeloProgressDownload>();
        f->setCategory(QString::fromLatin1(category));
        f->setExtension(QString::fromLatin1(extension));
        f->setFileDescription(QString::fromLatin1(category));
        return f;
    };
    panel->model()->exportModel()->setSupportedExports(
        { format("gradebooks", "csv"), format("lms", "csv"), format("kelo", "json") });
    load({ session(u"running"_s, 1, 0, std::nullopt) });
    panel->updateCourseId(u"course"_s);
    // One running session is enough to enable the button; whether there is anything closed to
    // export is found out after the click.
    EXPECT_TRUE(panel->exportButtonView()->isEnabled());
    savePanel.cancel();
    QTest::mouseClick(panel->exportButtonView(), Qt::LeftButton);
    ASSERT_EQ(savePanel.requests().size(), 1);
    // Three formats are supported but two are offered: the gradebooks one does not apply to
    // sessions and is left out, so lms comes first.
    ASSERT_EQ(savePanel.requests()[0].formats.size(), 2);
    EXPECT_EQ(savePanel.requests()[0].formats[0].title, u"lms (.csv)"_s);
    EXPECT_EQ(savePanel.requests()[0].formats[1].title, u"kelo (.json)"_s);
    EXPECT_EQ(savePanel.requests()[0].formats[1].fileName, u"KELO All Session Export"_s);

    // Only running sessions: nothing to export, said so; nothing is downloaded.
    savePanel.chooseFile(u"/tmp/never-written.json"_s, 1);
    QTest::mouseClick(panel->exportButtonView(), Qt::LeftButton);
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(alerts.alerts()[0].messageText, QString::fromLatin1(kExportFailedNetworkMessage));
    EXPECT_FALSE(panel->model()->exportModel()->downloadInProgress());
    EXPECT_TRUE(panel->exportProgressIndicator()->isHidden());
}

// A panel signed in against the local service, with a closed session in row 0 and a running one in
// row 1. Unlike the fixture above, it can send real requests and check what arrived.
class SessionHistoryService : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        signInResolver(service(), m_resolver, kUser, QDir(m_dir.path()));
        panel = std::make_unique<TWSessionHistoryViewController>(QRect(0, 0, 800, 500), m_resolver);
        // The running session's name contains quotation marks, so the messages and cells that show
        // it are checked for leaving them as they are.
        sessions = { session(u"closed"_s), session(u"Lab \"B\""_s, 2, 0, std::nullopt) };
        panel->updateSessions(sessions);
        panel->updateTable();
    }
    // The row counts in the list as it was loaded, not in the table, whose rows may since have
    // been sorted or deleted.
    QString path(const char *prefix, int row) const
    {
        return QString::fromLatin1(prefix) + sessions[row]->identifier()->description();
    }

    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> alertsInPlace { &alerts };
    std::unique_ptr<TWSessionHistoryViewController> panel;
    QList<PastSessionV3Ptr> sessions;
};

TEST_F(SessionHistoryService, CancelAndDontEndSendNothing)
{
    // Answers are button positions counted from 0. The delete question lists Delete first, so 1
    // backs out; the end question lists Don't End first, so there 0 backs out. Mixing them up
    // would confirm the action.
    alerts.answerWith(1); // Cancel
    panel->deleteButton(0);
    alerts.answerWith(0); // Don't End
    panel->endSession(1);
    ASSERT_EQ(alerts.alerts().size(), 2);
    EXPECT_EQ(alerts.alerts()[0].messageText, QString::fromLatin1(kDeleteSessionMessage));
    EXPECT_EQ(alerts.alerts()[0].buttons, (QStringList { u"Delete"_s, u"Cancel"_s }));
    EXPECT_EQ(alerts.alerts()[1].buttons, (QStringList { u"Don't End"_s, u"End Session"_s }));
    // A request that should not come cannot be waited for, so a short pause gives a stray one time
    // to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(service().requests().isEmpty());
    EXPECT_EQ(panel->model()->rowCount(), 2);
    EXPECT_TRUE(panel->model()->sessionAdapters()[1]->isInProgress());
}

TEST_F(SessionHistoryService, ADeleteRemovesTheRowAndAFailedOneKeepsIt)
{
    // The replies are used up in order: the first delete gets the 500 and the second the 200.
    service().script(u"DELETE"_s, path("/vantry/v1/session/delete/", 0),
        { FakeReply::json(500, R"({"error":{"desc":"no"}})"), FakeReply::json(200, "{}") });
    Posted posted({ kDidDeleteSessionNotification });
    alerts.answerWith(0);
    panel->deleteButton(0);
    ASSERT_TRUE(waitUntil([&] { return service().requests().size() == 1; }));
    // The request has arrived but its reply may still be under way; the pause lets the failure be
    // handled before the row is looked for.
    QTest::qWait(50);
    EXPECT_EQ(panel->model()->rowCount(), 2);
    EXPECT_TRUE(posted.all().isEmpty());
    EXPECT_EQ(alerts.alerts().size(), 1); // the confirmation only: a failed delete says nothing

    alerts.answerWith(0);
    panel->deleteButton(0);
    ASSERT_TRUE(waitUntil([&] { return posted.all().size() == 1; }));
    EXPECT_TRUE(service().requests().last().signatureValid());
    ASSERT_EQ(panel->model()->rowCount(), 1);
    // The second session moves up into row 0, and the cell's button has to follow the model.
    EXPECT_EQ(panel->model()->sessions(), QList<PastSessionV3Ptr> { sessions[1] });
    EXPECT_EQ(panel->sessionNameButton(0)->text(), u"Lab \"B\""_s);
    EXPECT_TRUE(panel->model()->isExportAllButtonEnabled());
}

TEST_F(SessionHistoryService, AnEndedSessionBecomesAClosedRowDatedNowAndAFailedEndSaysSo)
{
    // Holds the program's clock still, so the end date given to the session can be compared
    // exactly.
    ScopedClock clock(VantryDate(1750000000));
    service().script(u"PUT"_s, path("/vantry/v1/session/end/", 1),
        { FakeReply::json(500, R"({"error":{"desc":"no"}})"), FakeReply::json(200, "{}") });
    Posted posted({ kDidEndSessionNotification });
    alerts.answerWith(1);
    panel->endSession(1);
    // Two alerts: the question itself and then the notice of failure.
    ASSERT_TRUE(waitUntil([&] { return alerts.alerts().size() == 2; }));
    const QString message = alerts.alerts()[1].messageText;
    // Either wording passes, because the offline message can take the place of the one that names
    // the session.
    EXPECT_TRUE(message == u"Failed to end session \"Lab \"B\"\""_s
        || message == QString::fromLatin1(kInternetOfflineMessage))
        << message.toStdString();
    EXPECT_TRUE(panel->model()->sessionAdapters()[1]->isInProgress());

    alerts.answerWith(1);
    panel->endSession(1);
    ASSERT_TRUE(waitUntil([&] { return posted.all().size() == 1; }));
    const TWSessionHistoryTableAdapterPtr row = panel->model()->sessionAdapters()[1];
    EXPECT_FALSE(row->isInProgress());
    EXPECT_EQ(row->endDate(), VantryDate(1750000000));
    // The date is written into the session object that the test shares with the panel, not just
    // into the row that shows it.
    EXPECT_EQ(sessions[1]->endDate(), VantryDate(1750000000));
    EXPECT_TRUE(panel->deleteSessionButton(1)->isVisibleTo(panel.get()));
    // The row turns into a closed one on the spot; the history is not fetched again for it.
    EXPECT_EQ(service().requests(u"GET"_s, u"/vantry/v3/course/session/history"_s).size(), 0);
}

TEST_F(SessionHistoryService, TheDashboardsHistoryButtonLoadsTheSelectedCoursesSessionsIntoThePanel)
{
    const QString courseId = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;
    // The service's dates are in milliseconds, while session() above uses seconds: 1700003600000
    // is one hour after 1700000000000. The second record has no endDate and so counts as running.
    service().script(u"GET"_s, u"/vantry/v3/course/session/history"_s,
        { FakeReply::json(500, R"({"error":{"desc":"no"}})"), FakeReply::json(200, R"({"sessions":[
                {"id":"11111111-2222-4333-8444-555555555555","type":3,"sessionName":"Quiz one",
                 "questionCount":2,"questionGradedCount":2,"dateAdded":1700000000000,"endDate":1700003600000},
                {"id":"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE","type":2,"sessionName":"Live now",
                 "questionCount":0,"questionGradedCount":0,"dateAdded":1700100000000}]})") });
    TWDashboardWindowController dashboard(nullptr, m_resolver);
    // The courses go in first, then the choice of the active list, then the index, since index 0
    // means nothing until there is a list for it to point into.
    dashboard.model()->setActiveCourses(
        { JsonDict::create({ { u"id"_s, courseId }, { u"name"_s, u"Physics"_s } }) });
    dashboard.model()->setIsActiveCourseSelected(true);
    dashboard.model()->setSelectedCourseIndex(0);
    TWSessionHistoryViewController *history = dashboard.sessionHistoryController();
    ASSERT_EQ(dashboard.sessionHistoryView(), history);

    const auto press = [] {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kCourseToolbarSessionHistoryButtonPressedNotification));
    };
    press();
    // Checked straight after the post, with no event loop in between: the panel comes up at once
    // and does not wait for the reply.
    EXPECT_FALSE(history->isHidden());
    // While the request runs the dashboard's controls are off, and the panel's with them.
    EXPECT_FALSE(history->model()->isTableViewEnabled());
    ASSERT_TRUE(waitUntil([&] { return alerts.alerts().size() == 1; }));
    // A failed load says so in an alert, leaves the rows empty and gives the controls back, so
    // that the button can be pressed again.
    EXPECT_EQ(alerts.alerts()[0].messageText, QString::fromLatin1(kSessionHistoryFailedMessage));
    EXPECT_EQ(history->model()->rowCount(), 0);
    EXPECT_TRUE(history->model()->isTableViewEnabled());

    press();
    ASSERT_TRUE(waitUntil([&] { return history->model()->rowCount() == 2; }));
    // Ids are put in upper case before comparing, so the test does not depend on the letter case
    // in which they travel.
    EXPECT_EQ(QUrlQuery(service().requests().last().query).queryItemValue(u"id"_s).toUpper(), courseId);
    EXPECT_EQ(history->model()->courseId().toUpper(), courseId);
    EXPECT_EQ(history->sessionNameButton(0)->text(), u"Quiz one"_s);
    EXPECT_EQ(history->model()->calculateInProgressRow(), 1);
    EXPECT_TRUE(history->exportButtonView()->isEnabled());
    EXPECT_EQ(
        history->model()->getClosedSessionIds(), QStringList { u"11111111-2222-4333-8444-555555555555"_s });
}

// The dashboard's history follows its selected course: picking another course while the history shows
// loads that course's sessions, a failed load leaves none of the other course's behind, a late reply for
// a course no longer selected is not shown, and Refresh reloads the history in view.
class DashboardHistoryFollowsTheCourse : public SessionHistoryService {
protected:
    static inline const QString kPhysics = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;
    static inline const QString kChemistry = u"7C2A1D2F-4B63-4D9C-8F68-1E6B5A2C3D4E"_s;
    static inline const QString kHistoryPath = u"/vantry/v3/course/session/history"_s;

    // The base has to run first, as it starts the service and signs in the resolver that the
    // dashboard is built on. The dashboard is left in the course view, so no history is asked for
    // until a test presses the button.
    void SetUp() override
    {
        SessionHistoryService::SetUp();
        m_dashboard = std::make_unique<TWDashboardWindowController>(nullptr, m_resolver);
        model()->setActiveCourses({ JsonDict::create({ { u"id"_s, kPhysics }, { u"name"_s, u"Physics"_s } }),
            JsonDict::create({ { u"id"_s, kChemistry }, { u"name"_s, u"Chemistry"_s } }) });
        model()->setIsActiveCourseSelected(true);
        model()->setSelectedCourseIndex(0);
        model()->setSelectedViewMode(COURSE_VIEW_MODE);
    }

    TWDashboardModel *model() const { return m_dashboard->model(); }
    // The dashboard's own panel. The base fixture's panel exists beside it but takes no part in
    // these tests.
    TWSessionHistoryViewController *history() const { return m_dashboard->sessionHistoryController(); }
    // A reply with closed sessions of these names.
    static FakeReply sessionsReply(
        const QStringList &names, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        QStringList records;
        // The id and the name are filled in by a single arg() call, so a percent sign in a name is
        // not taken for another placeholder. Names go into the JSON unescaped and must contain no
        // quotation marks or backslashes.
        for (const QString &name : names)
            records.append(
                u"{\"id\":\"%1\",\"type\":2,\"sessionName\":\"%2\",\"questionCount\":1,"
                u"\"questionGradedCount\":0,\"dateAdded\":1700000000000,\"endDate\":1700003600000}"_s.arg(
                    VantryID::randomVantryID().description(), name));
        FakeReply reply = FakeReply::json(200, u"{\"sessions\":[%1]}"_s.arg(records.join(u',')).toUtf8());
        reply.delay = delay;
        return reply;
    }
    QStringList shownNames() const
    {
        // The count comes from the model but the names from the cells' buttons, so this is what
        // the instructor would see.
        QStringList names;
        for (int row = 0; row < history()->model()->rowCount(); ++row)
            names.append(history()->sessionNameButton(row)->text());
        return names;
    }
    // Lists the course of every history request in order of arrival, those answered with an error
    // included.
    QStringList askedCourses()
    {
        QStringList ids;
        for (const RecordedRequest &request : service().requests(u"GET"_s, kHistoryPath))
            ids.append(QUrlQuery(request.query).queryItemValue(u"id"_s).toUpper());
        return ids;
    }
    void pressHistory()
    {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kCourseToolbarSessionHistoryButtonPressedNotification));
    }

    std::unique_ptr<TWDashboardWindowController> m_dashboard;
};

TEST_F(DashboardHistoryFollowsTheCourse, PickingAnotherCourseLoadsItsSessionsAndRefreshReloadsThem)
{
    // One reply for each load to come: Physics, Chemistry's failure, and Chemistry again on
    // refresh.
    service().script(u"GET"_s, kHistoryPath,
        { sessionsReply({ u"Physics one"_s }), FakeReply::json(500, R"({"error":{"desc":"no"}})"),
            sessionsReply({ u"Chemistry one"_s, u"Chemistry two"_s }) });
    pressHistory();
    ASSERT_TRUE(waitUntil([&] { return shownNames() == QStringList { u"Physics one"_s }; }));

    // Chemistry's load fails: Physics's sessions do not stay on show (nor go to export) as Chemistry's.
    model()->setSelectedCourseIndex(1);
    EXPECT_EQ(m_dashboard->window()->windowTitle(), u"Chemistry"_s);
    // The rows are gone as soon as the course changes, before any reply has come in.
    EXPECT_EQ(history()->model()->rowCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return alerts.alerts().size() == 1; }));
    EXPECT_EQ(alerts.alerts()[0].messageText, QString::fromLatin1(kSessionHistoryFailedMessage));
    EXPECT_EQ(history()->model()->rowCount(), 0);
    // The panel belongs to the new course even though its load failed.
    EXPECT_EQ(history()->model()->courseId().toUpper(), kChemistry);
    EXPECT_TRUE(history()->model()->getClosedSessionIds().isEmpty());

    m_dashboard->refresh();
    ASSERT_TRUE(waitUntil([&] { return shownNames().size() == 2; }));
    EXPECT_EQ(shownNames(), (QStringList { u"Chemistry one"_s, u"Chemistry two"_s }));
    EXPECT_EQ(askedCourses(), (QStringList { kPhysics, kChemistry, kChemistry }));
    EXPECT_EQ(history()->model()->courseId().toUpper(), kChemistry);
    EXPECT_EQ(history()->model()->getClosedSessionIds().size(), 2);

    // Outside the history a new course asks for no sessions.
    model()->setSelectedViewMode(COURSE_VIEW_MODE);
    // Compared with the count after the pause, so the three requests made earlier do not matter.
    const int before = askedCourses().size();
    model()->setSelectedCourseIndex(0);
    QTest::qWait(50);
    EXPECT_EQ(askedCourses().size(), before);
}

TEST_F(DashboardHistoryFollowsTheCourse, ALateReplyForTheCourseLeftBehindIsNotShown)
{
    // The first request is answered after half a second and the second at once, so the replies
    // come back in the reverse order.
    service().script(u"GET"_s, kHistoryPath,
        { sessionsReply({ u"Physics late"_s }, std::chrono::milliseconds(500)),
            sessionsReply({ u"Chemistry one"_s }) });
    pressHistory();
    // Physics's request is the first to arrive, so it takes the late reply.
    ASSERT_TRUE(waitUntil([&] { return askedCourses().size() == 1; }));
    // Picked while Physics's reply is still on its way; that is the overlap this test is about.
    model()->setSelectedCourseIndex(1);
    ASSERT_TRUE(waitUntil([&] { return shownNames() == QStringList { u"Chemistry one"_s }; }));
    // The overlay has to come down after both loads were asked for; a request that was overtaken
    // must not keep it up.
    ASSERT_TRUE(
        waitUntil([&] { return m_dashboard->overlayView()->isHidden() && askedCourses().size() == 2; }));
    // Longer than the 500 ms delay, so the late reply has had its chance to do harm before the
    // names are read again.
    QTest::qWait(700);
    EXPECT_EQ(shownNames(), QStringList { u"Chemistry one"_s });
    EXPECT_EQ(history()->model()->courseId().toUpper(), kChemistry);
    // The overtaken load is dropped in silence and not reported as a failure.
    EXPECT_TRUE(alerts.alerts().isEmpty());
}

namespace {

// A question during which the history reloads, as it does when a results window closes or the history
// button is pressed: the rows come back in the service's order, or without a session.
class ReloadDuringQuestion : public AlertPresenter {
public:
    // The reload runs before the answer is returned, so the caller finds its rows changed when the
    // question comes back. Without a reload function it merely answers.
    int runModal(const Alert &alert) override
    {
        asked.append(alert);
        if (reload)
            reload();
        return answer;
    }
    std::function<void()> reload;
    int answer = 0;
    QList<Alert> asked;
};

} // namespace

TEST_F(SessionHistoryService, DeleteAndEndGoToTheSessionAskedAboutWhateverAReloadDidToTheRows)
{
    struct Case {
        const char *what;
        // A pointer to the member function lets both actions go through the same steps, as each
        // takes a row number.
        void (TWSessionHistoryViewController::*act)(int);
        // The position of the confirming button: 0 for Delete, 1 for End Session.
        int confirm;
        QString method;
        QString prefix;
        // A delete needs a closed session and an end a running one, so this value goes to
        // session() as the end date.
        std::optional<double> end;
    };
    const Case cases[] = {
        { "delete", &TWSessionHistoryViewController::deleteButton, 0, u"DELETE"_s,
            u"/vantry/v1/session/delete/"_s, 1700000000.0 },
        { "end", &TWSessionHistoryViewController::endSession, 1, u"PUT"_s, u"/vantry/v1/session/end/"_s,
            std::nullopt },
    };
    for (const Case &c : cases) {
        for (const bool leavesTheList : { false, true }) {
            SCOPED_TRACE(
                std::string(c.what) + (leavesTheList ? ", the session left the list" : ", reordered"));
            const QList<PastSessionV3Ptr> inServiceOrder
                = { session(u"Zeta"_s, 3, 0, c.end), session(u"Alpha"_s, 3, 0, c.end) };
            // The service sends Zeta, Alpha; sorting by name puts Alpha in row 0. The reload
            // brings Zeta back to row 0, or leaves Zeta as the one row. Code that looked up row 0
            // again after the question would act on Zeta, so the session has to be settled before
            // asking.
            panel->updateSessions(inServiceOrder);
            panel->updateTable();
            panel->model()->sort(TWSessionHistoryModel::SessionNameColumn, Qt::AscendingOrder);
            ASSERT_EQ(panel->model()->sessionAdapters()[0]->sessionName(), u"Alpha"_s);
            ReloadDuringQuestion reloading;
            reloading.answer = c.confirm;
            reloading.reload = [&] {
                panel->updateSessions(
                    leavesTheList ? QList<PastSessionV3Ptr> { inServiceOrder[0] } : inServiceOrder);
                panel->updateTable();
            };
            // Takes the place of the fixture's scripted alerts until the end of this round.
            ScopedCurrent<AlertPresenter> inPlace(&reloading);
            // The star accepts any session's id, so a request for the wrong one is answered as
            // well and shows up in the path check below.
            service().script(c.method, c.prefix + u'*', FakeReply::json(200, "{}"));
            // Requests pile up over the four rounds, so the new one is told by the count growing
            // by one.
            const qsizetype before = service().requests().size();
            (panel.get()->*c.act)(0); // the instructor's click on Alpha's row
            ASSERT_EQ(reloading.asked.size(), 1);
            ASSERT_TRUE(waitUntil([&] { return service().requests().size() == before + 1; }));
            EXPECT_EQ(service().requests().last().method, c.method);
            EXPECT_EQ(
                service().requests().last().path, c.prefix + inServiceOrder[1]->identifier()->description())
                << "another session than the one asked about was acted on";
        }
    }
}
