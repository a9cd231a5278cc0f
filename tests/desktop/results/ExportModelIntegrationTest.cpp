// The export of sessions and gradebooks against the fake service on loopback: the formats asked for once per
// model, the names and formats offered in the save panel, the requests of both kinds of export, the file
// saved byte for byte and revealed, and every way it can fail (nothing revealed then).
#include "CredentialedApi.h"

#include "results/TWExportModel.h"

#include "frame/TWDependencyResolver.h"

#include "core/VantryJSON.h"
#include "doubles/RecordingFileRevealer.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "doubles/ScriptedSavePanel.h"
#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kCourse = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;
// This id has digits only while the next has capital letters, so comparing a request with both
// also shows that the case of an id is kept.
const QString kFirst = u"11111111-2222-4333-8444-555555555555"_s;
const QString kSecond = u"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE"_s;
const QString kFormatsPath = u"/vantry/v1/export/formats"_s;
const QString kExportPath = u"/vantry/v1/gradebook/export/sessions"_s;
const QString kFilePath = u"/vantry/v1/export/file/fixture"_s;

// Signs in a resolver against the fake service and puts a scripted save panel, scripted alerts and
// a recording revealer in place. A test first says what the panel will answer, then exports, then
// compares the saved file with m_fixture, the bytes the service itself says it serves.
class ExportModelTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        signInResolver(service(), m_resolver, kUser, QDir(m_dir.path()));
        const QJsonObject fixture = service().command({ { u"cmd"_s, u"exports"_s } });
        m_fixture = QByteArray::fromBase64(fixture.value(u"fileBase64"_s).toString().toLatin1());
        // Without this check a missing value would decode to no bytes, and an empty saved file
        // would then pass as equal to the fixture.
        ASSERT_FALSE(m_fixture.isEmpty());
    }

    // Exports as the history panel does and waits until the download has ended.
    void exportSessions(TWExportModel &model, const QStringList &filters, const QStringList &sessionIds,
        const std::optional<VantryDate> &date = std::nullopt)
    {
        // The name holds both a slash and a backslash, so the tests that look at the offered names
        // see the cleaned form, Fall-Term-A.
        model.getSupportedFormatsAndExportWithExportFilters(
            filters, u"Fall/Term\\A"_s, kCourse, sessionIds, date);
        // Waits for a panel request beyond those already counted, or for an alert when the export
        // fails before the panel. m_alerts is not cleared here, so an alert from an earlier export
        // ends this wait at once; call the helper again only while none has been shown.
        waitUntil(
            [&] { return m_panel.requests().size() > m_panelRequests || !m_alerts.alerts().isEmpty(); });
        // Remembered so that a second export in the same test waits for its own panel and is not
        // satisfied by the first one's.
        m_panelRequests = m_panel.requests().size();
        waitUntil([&] { return !model.downloadInProgress(); });
    }

    QString target(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
    QByteArray m_fixture;
    ScriptedSavePanel m_panel;
    // Each double stands above the ScopedCurrent that points to it, so it is still alive when that
    // is undone.
    ScopedCurrent<SavePanel> m_panelInPlace { &m_panel };
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    RecordingFileRevealer m_revealer;
    ScopedCurrent<FileRevealer> m_revealerInPlace { &m_revealer };
    qsizetype m_panelRequests = 0;
};

// The export's wait for the changes ends as soon as it begins; restored to the timer by the guard.
auto endTheWaitAtOnce()
{
    // The wait's length is ignored. The zero timer runs the callback from the event loop, after
    // the model's own call has returned, and not in the middle of it.
    TWExportModel::setChangesWaitForTests(
        [](int, const std::function<void()> &ended) { QTimer::singleShot(0, ended); });
    // An empty function puts the timer back. The caller has to keep the guard in a variable: a
    // discarded one would restore the timer at once, before the export starts.
    return qScopeGuard([] { TWExportModel::setChangesWaitForTests({}); });
}

// Gives the latest alert, or an empty text when there is none, so a missing alert shows as a
// failed comparison and not as a crash on last().
QString alertText(const ScriptedAlertPresenter &alerts)
{
    return alerts.alerts().isEmpty() ? QString() : alerts.alerts().last().messageText;
}

} // namespace

TEST_F(ExportModelTest, SessionsExportSavesTheServicesBytesUnchangedAndRevealsTheFile)
{
    TWExportModel model(m_resolver);
    QList<bool> activity;
    QObject::connect(
        &model, &TWExportModel::downloadInProgressChanged, [&](bool on) { activity.append(on); });
    // The second argument is the place of the chosen format in the list the panel offers, here the
    // KELO one.
    m_panel.chooseFile(target(u"all.json"_s), 0);
    exportSessions(model, { u"kelo"_s, u"lms"_s }, { kFirst, kSecond });

    // The service's order within the categories asked for, names cleaned and suffixed.
    ASSERT_EQ(m_panel.requests().size(), 1);
    const SavePanelRequest &request = m_panel.requests().first();
    // Both the first and the third format go without a suffix; they differ in their extension
    // only.
    ASSERT_EQ(request.formats.size(), 3);
    EXPECT_EQ(request.formats[0].title, u"KELO sessions (.json)"_s);
    EXPECT_EQ(request.formats[0].fileName, u"Fall-Term-A"_s);
    EXPECT_EQ(request.formats[1].title, u"LMS scores (.csv)"_s);
    EXPECT_EQ(request.formats[1].fileName, u"Fall-Term-A_lms"_s);
    EXPECT_EQ(request.formats[2].extension, u"xlsx"_s);
    EXPECT_EQ(request.formats[2].fileName, u"Fall-Term-A"_s);

    const RecordedRequest prepared = service().lastRequest(u"POST"_s, kExportPath);
    EXPECT_TRUE(prepared.signatureValid());
    // JSON objects compare without regard to the order of their keys, but the sessions array has
    // to keep the order in which the ids were passed.
    EXPECT_EQ(QJsonDocument::fromJson(prepared.body).object(),
        QJsonObject({ { u"format"_s, u"kelo-json"_s }, { u"fileType"_s, u"json"_s }, { u"course"_s, kCourse },
            { u"sessions"_s, QJsonArray { kFirst, kSecond } } }));
    // An export of sessions takes two requests, a POST that prepares it and a GET that fetches the
    // file, and each has to be signed.
    EXPECT_TRUE(service().lastRequest(u"GET"_s, kFilePath).signatureValid());

    QFile saved(target(u"all.json"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), m_fixture);
    EXPECT_EQ(m_revealer.files(), QStringList { target(u"all.json"_s) });
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    // The two requests show as one stretch of activity: on once, off once.
    EXPECT_EQ(activity, (QList<bool> { true, false }));
}

TEST_F(ExportModelTest, TheFormatsAreAskedForOncePerModelAndTheSecondChoiceTakesItsOwnFormat)
{
    TWExportModel model(m_resolver);
    m_panel.chooseFile(target(u"first.json"_s), 0);
    exportSessions(model, { u"kelo"_s, u"lms"_s }, { kFirst });
    // Place 1 is the LMS format, so the last POST has to ask for lms-csv; a model that held on to
    // the first choice would ask for kelo-json again.
    m_panel.chooseFile(target(u"second.csv"_s), 1);
    exportSessions(model, { u"kelo"_s, u"lms"_s }, { kFirst });
    // Two exports were made by now, and the second has to reuse the formats of the first.
    EXPECT_EQ(service().requests(u"GET"_s, kFormatsPath).size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(service().lastRequest(u"POST"_s, kExportPath).body)
                  .object()
                  .value(u"format"_s)
                  .toString(),
        u"lms-csv"_s);
    EXPECT_TRUE(QFile::exists(target(u"second.csv"_s)));

    // Another owner has a model of its own, which asks again.
    TWExportModel other(m_resolver);
    // Cancelling is enough here, since the formats have to be known before the panel can offer
    // them; the count rises to 2 without a download.
    m_panel.cancel();
    exportSessions(other, { u"kelo"_s }, { kFirst });
    EXPECT_EQ(service().requests(u"GET"_s, kFormatsPath).size(), 2);
}

TEST_F(ExportModelTest, AGradebookExportAsksForTheFirstSessionWithTheZoneOffsetOfTheSessionDate)
{
    TWExportModel model(m_resolver);
    // With gradebooks among the filters the gradebook format is offered first, so place 0 picks
    // it.
    m_panel.chooseFile(target(u"grades.csv"_s), 0);
    const VantryDate date(1778243600);
    // kSecond is passed first on purpose: the request has to follow the order of the list, and the
    // path checked below ends in kSecond.
    exportSessions(model, { u"gradebooks"_s, u"kelo"_s, u"lms"_s }, { kSecond, kFirst }, date);
    ASSERT_EQ(m_panel.requests().first().formats.first().fileName, u"Fall-Term-A_gradebook"_s);
    const QList<RecordedRequest> gradebooks
        = service().requests(u"GET"_s, u"/vantry/v1/session/gradebook/"_s + kSecond);
    ASSERT_EQ(gradebooks.size(), 1);
    const QUrlQuery query(gradebooks.first().query);
    EXPECT_EQ(query.queryItemValue(u"format"_s), u"csv"_s);
    // Decoded in full, because the offset may hold characters that a query percent-encodes. The
    // expected value comes from the same helper and not from a fixed text, so the test does not
    // depend on the time zone of the machine.
    EXPECT_EQ(
        query.queryItemValue(u"utcOffset"_s, QUrl::FullyDecoded), RestRequestService::utcOffsetForDate(date));
    // A gradebook comes straight from its own GET, without the preparing POST that sessions need.
    EXPECT_TRUE(service().requests(u"POST"_s, kExportPath).isEmpty());
    QFile saved(target(u"grades.csv"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), m_fixture);
}

TEST_F(ExportModelTest, FailuresShowTheirMessageRevealNothingAndEndTheDownload)
{
    // One way to fail for each entry. The script runs against the service just before the export,
    // and the other fields say what the panel answers, what is asked for and what the instructor
    // should see.
    struct Case {
        const char *name;
        std::function<void(FakeService &)> script;
        QString chosenFile; // empty: the panel is cancelled
        QStringList sessionIds;
        QStringList filters;
        // A message that ends in * is compared as a beginning only, and * alone accepts whatever
        // text the alert has.
        QString message; // empty: no alert
        // Whether the export gets as far as a download, and so whether the activity signal is
        // expected to go on and off.
        bool downloads;
    };
    // The folder is never created, so the file cannot be opened for writing although the service
    // delivers its bytes.
    const QString unwritable = m_dir.filePath(u"missing-folder/out.json"_s);
    const QList<Case> cases {
        { "formats refused",
            [](FakeService &s) {
                s.script(u"GET"_s, kFormatsPath, FakeReply::json(500, R"({"error":{"desc":"down"}})"));
            },
            target(u"x.json"_s), { kFirst }, { u"kelo"_s }, QString::fromLatin1(kExportFormatsFailedMessage),
            false },
        { "no format in the categories", [](FakeService &) {}, target(u"x.json"_s), { kFirst },
            { u"other"_s }, QString::fromLatin1(kExportFailedMessage), false },
        { "no closed session", [](FakeService &) {}, target(u"x.json"_s), {}, { u"kelo"_s },
            QString::fromLatin1(kExportFailedNetworkMessage), false },
        { "cancelled", [](FakeService &) {}, QString(), { kFirst }, { u"kelo"_s }, QString(), false },
        { "file server error page",
            [](FakeService &s) {
                // The server answers with a page of its own; the check at the end of the loop
                // makes sure that this page is not left behind as the export.
                s.script(u"GET"_s, kFilePath, FakeReply::text(404, "<html>Not Found</html>", u"text/html"_s));
            },
            target(u"x.json"_s), { kFirst }, { u"kelo"_s }, u"*"_s, true },
        { "preparation refused",
            [](FakeService &s) {
                s.script(u"POST"_s, kExportPath, FakeReply::json(500, R"({"error":{"desc":"busy"}})"));
            },
            target(u"x.json"_s), { kFirst }, { u"kelo"_s }, u"*"_s, true },
        { "file cannot be written", [](FakeService &) {}, unwritable, { kFirst }, { u"kelo"_s },
            u"The export could not be saved to \""_s + unwritable + u"\"*"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sent before the case's script, so that the failure is laid over the service's replies
        // for exports and not the other way round.
        service().command({ { u"cmd"_s, u"exports"_s } });
        c.script(service());
        // Panel, alerts and model are new for each case, so neither known formats nor an earlier
        // alert carries over. The revealer stays the fixture's, so a file revealed in one case
        // would also fail the cases after it.
        ScriptedSavePanel panel;
        ScopedCurrent<SavePanel> panelInPlace(&panel);
        ScriptedAlertPresenter alerts;
        ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
        TWExportModel model(m_resolver);
        QList<bool> activity;
        QObject::connect(
            &model, &TWExportModel::downloadInProgressChanged, [&](bool on) { activity.append(on); });
        if (c.chosenFile.isEmpty())
            panel.cancel();
        else
            panel.chooseFile(c.chosenFile, 0);
        // Called directly and not through exportSessions(), which watches the fixture's panel and
        // alerts and not the ones of this case.
        model.getSupportedFormatsAndExportWithExportFilters(c.filters, u"Name"_s, kCourse, c.sessionIds, {});
        // An expected message is waited for as an alert. The cancelled case has none to come, so
        // the panel having been asked is its sign that the export got that far.
        waitUntil([&] {
            return !alerts.alerts().isEmpty() || (c.message.isEmpty() && !panel.requests().isEmpty());
        });
        // The alert may come before the model reports its end, and the activity list is complete
        // only after that.
        waitUntil([&] { return !model.downloadInProgress(); });
        if (c.message.isEmpty()) {
            EXPECT_TRUE(alerts.alerts().isEmpty());
        } else {
            ASSERT_EQ(alerts.alerts().size(), 1);
            // For * alone chopped(1) leaves an empty text, which every text starts with, so only
            // the number of alerts is checked.
            if (c.message.endsWith(u'*'))
                EXPECT_TRUE(alertText(alerts).startsWith(c.message.chopped(1)))
                    << alertText(alerts).toStdString();
            else
                EXPECT_EQ(alertText(alerts), c.message);
        }
        // A case that fails or is cancelled before the download must not signal at all, not even a
        // short on and off.
        EXPECT_EQ(activity, c.downloads ? (QList<bool> { true, false }) : QList<bool> {});
        EXPECT_FALSE(model.downloadInProgress());
        EXPECT_TRUE(m_revealer.files().isEmpty());
        EXPECT_FALSE(QFile::exists(target(u"x.json"_s)));
    }
}

// A change still being sent as the export is chosen (a grade sent again until the service answers it) is in
// the file: the file is asked for once the change has settled, the export showing as under way meanwhile.
TEST_F(ExportModelTest, TheFileIsAskedForOnceTheChangesBeingSentHaveSettled)
{
    TWExportModel model(m_resolver);
    QList<bool> activity;
    QObject::connect(
        &model, &TWExportModel::downloadInProgressChanged, [&](bool on) { activity.append(on); });
    m_panel.chooseFile(target(u"all.json"_s), 0);
    // The change is out for as long as its handles are held; resetting them further down is what
    // settles it.
    std::shared_ptr<void> sending = RestChangesInFlight::hold(u"grade question"_s);
    std::shared_ptr<void> named = RestChangesInFlight::change(u"grade question"_s);
    model.getSupportedFormatsAndExportWithExportFilters({ u"kelo"_s }, u"All"_s, kCourse, { kFirst }, {});
    waitUntil([&] { return !m_panel.requests().isEmpty(); });
    // The panel has answered but nothing has been asked of the service yet, and the model still
    // has to show itself busy.
    EXPECT_TRUE(model.downloadInProgress());
    EXPECT_TRUE(model.progressDownloads().empty()) << "the file was asked for with the grade still out";
    EXPECT_TRUE(service().requests(u"POST"_s, kExportPath).isEmpty());

    // Both handles are given up before the event loop runs again, so the export sees the grade
    // settled as a whole.
    sending.reset();
    named.reset();
    waitUntil([&] { return !model.downloadInProgress(); });
    EXPECT_EQ(service().requests(u"POST"_s, kExportPath).size(), 1);
    QFile saved(target(u"all.json"_s));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), m_fixture);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    // The wait and the download after it make a single stretch of activity, without an off in
    // between.
    EXPECT_EQ(activity, (QList<bool> { true, false }));
}

// A change the service has not settled when the wait ends: the file is saved all the same, and the
// instructor is told which changes it may not hold.
TEST_F(ExportModelTest, AFileAskedForWithAChangeStillOutSaysWhichOnceSaved)
{
    // Keeps the test from sitting through the real wait; the guard restores the timer when the
    // test ends.
    const auto restore = endTheWaitAtOnce();
    TWExportModel model(m_resolver);
    m_panel.chooseFile(target(u"all.json"_s), 0);
    // Held until the end of the test, so the grade is still out when the file is asked for and
    // when it is saved.
    const std::shared_ptr<void> sending = RestChangesInFlight::hold(u"grade question"_s);
    const std::shared_ptr<void> named = RestChangesInFlight::change(u"grade question"_s);
    exportSessions(model, { u"kelo"_s }, { kFirst });
    // The file is saved and revealed like any other; the alert comes on top of that and does not
    // take its place.
    EXPECT_EQ(m_revealer.files(), QStringList { target(u"all.json"_s) });
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(alertText(m_alerts),
        QString::fromLatin1(kExportWithoutChangesMessage).arg(target(u"all.json"_s), u"grade question"_s));
}

// Only what can be in the file holds it back or is named: another export under way and a setting of the
// instructor's are not, even when the wait ends with them still out.
TEST_F(ExportModelTest, ChangesThatCannotBeInTheFileNeitherHoldItNorAreNamed)
{
    const auto restore = endTheWaitAtOnce();
    TWExportModel model(m_resolver);
    m_panel.chooseFile(target(u"all.json"_s), 0);
    // Keeps every handle to the end of the test, so these changes are still out during both
    // exports.
    std::vector<std::shared_ptr<void>> out;
    for (const QString &what : { u"export sessions"_s, u"update user settings"_s }) {
        out.push_back(RestChangesInFlight::hold(what));
        out.push_back(RestChangesInFlight::change(what));
    }
    exportSessions(model, { u"kelo"_s }, { kFirst });
    EXPECT_EQ(m_revealer.files(), QStringList { target(u"all.json"_s) });
    // The wait ended with both changes out, so silence here means that they were left out of the
    // message and not that they had settled.
    EXPECT_TRUE(m_alerts.alerts().isEmpty()) << qPrintable(alertText(m_alerts));

    // A grade among them is named alone.
    out.push_back(RestChangesInFlight::change(u"grade question"_s));
    m_panel.chooseFile(target(u"again.json"_s), 0);
    exportSessions(model, { u"kelo"_s }, { kFirst });
    // The first export showed no alert, so this one belongs to the second.
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    // The whole text is compared, so the export and the user setting, which are still out, would
    // be noticed if they were named next to the grade.
    EXPECT_EQ(alertText(m_alerts),
        QString::fromLatin1(kExportWithoutChangesMessage).arg(target(u"again.json"_s), u"grade question"_s));
}

// The sum is a static function of plain counts, so this needs neither the fixture nor a service.
TEST(ExportModelProgressTest, TheRunningDownloadsAreSummedAndAnUnknownSizeIsIndeterminate)
{
    using Counts = TWExportModel::DownloadCounts;
    // The totals give 100 + 300 = 400 and the processed bytes 50 + 150 = 200, so percent is 200 /
    // 400 = 0.5: a fraction up to 1, not a number up to 100.
    const TWExportModel::Progress two
        = TWExportModel::sumProgress({ Counts { 100, 50 }, Counts { 300, 150 } });
    EXPECT_EQ(two.totalBytes, 400u);
    EXPECT_EQ(two.processedBytes, 200u);
    EXPECT_DOUBLE_EQ(two.percent, 0.5);
    EXPECT_FALSE(two.indeterminate);

    // Both 0 and the largest 64-bit value stand for a size that is not known. Percent then has to
    // stay 0 even with 4096 bytes processed, as there is no total to divide by.
    for (const quint64 unknown : { quint64(0), std::numeric_limits<quint64>::max() }) {
        const TWExportModel::Progress one = TWExportModel::sumProgress({ Counts { unknown, 4096 } });
        EXPECT_TRUE(one.indeterminate);
        EXPECT_EQ(one.percent, 0.0);
    }
    // With no downloads there is no total either, so the empty sum counts as indeterminate too.
    EXPECT_TRUE(TWExportModel::sumProgress({}).indeterminate);
}

TEST(ExportModelNamesTest, SlashesAndBackslashesBecomeHyphensAndTheFormatsDefaultNameFollows)
{
    TWDependencyResolver resolver;
    TWExportModel model(resolver);
    const auto format = [](const QString &defaultName) {
        auto f = std::make_shared<KeloProgressDownload>();
        f->setDefaultFileName(defaultName);
        return f;
    };
    // A named default, a null one and an empty one: the last two have to act alike and add neither
    // a suffix nor an underscore.
    model.setSupportedExports({ format(u"gradebook"_s), format(QString()), format(u""_s) });
    // Set after the exports, since it is their names that it fills in. Each slash or backslash
    // becomes one hyphen and neighbours are not merged, so c//d turns into c--d.
    model.setFileNames(u"a/b\\c//d"_s);
    EXPECT_EQ(model.supportedExports()->at(0)->fileName(), u"a-b-c--d_gradebook"_s);
    EXPECT_EQ(model.supportedExports()->at(1)->fileName(), u"a-b-c--d"_s);
    EXPECT_EQ(model.supportedExports()->at(2)->fileName(), u"a-b-c--d"_s);
}

// Every change of what the file holds holds the file back, those of its results visibility and quiz settings
// too (Share results, then Export: the file would say the results are hidden): for ten seconds at most, and a
// change of it started while the export waits is waited for as well.
TEST_F(ExportModelTest, EveryChangeOfWhatTheFileHoldsHoldsItBackStartedBeforeOrDuringTheWait)
{
    // Declared above the guard, so the hook, which refers to both lists, is taken out before they
    // are destroyed.
    QList<int> waits;
    QList<std::function<void()>> ends;
    TWExportModel::setChangesWaitForTests([&](int waitMs, const std::function<void()> &ended) {
        waits << waitMs;
        // The callback is kept and not run, so the wait cannot end by time here; only the changes
        // settling can let the export go on.
        ends << ended;
    });
    const auto restore = qScopeGuard([] { TWExportModel::setChangesWaitForTests({}); });
    const QStringList ofTheFile { u"session results visibility"_s, u"quiz results options"_s,
        u"update quiz settings"_s, u"start quiz"_s, u"end quiz"_s, u"grade question"_s,
        u"update session score settings"_s, u"update course score settings"_s };
    for (const QString &first : ofTheFile) {
        SCOPED_TRACE(first.toStdString());
        // A second kind of change, different from the first: the first entry is paired with the
        // last, and every other entry with the first one.
        const QString during = first == ofTheFile.first() ? ofTheFile.last() : ofTheFile.first();
        TWExportModel model(m_resolver);
        m_panel.chooseFile(target(u"all.json"_s), 0);
        std::shared_ptr<void> before = RestChangesInFlight::change(first);
        // The service is not reset between turns, so the requests are counted from here.
        const qsizetype exportsBefore = service().requests(u"POST"_s, kExportPath).size();
        waits.clear();
        // Drops the callbacks of the previous turn, whose model is already gone; those run at the
        // end of a turn belong to a model that still exists.
        ends.clear();
        model.getSupportedFormatsAndExportWithExportFilters({ u"kelo"_s }, u"All"_s, kCourse, { kFirst }, {});
        ASSERT_TRUE(waitUntil([&] { return !waits.isEmpty(); })) << "the export did not wait for it";
        // One wait of 10000 ms, the ten seconds; a second one begun for the same export would make
        // the list longer and fail.
        EXPECT_EQ(waits, QList<int> { 10000 });
        // Started before the first change is released, so there is no moment with nothing out in
        // which the export could slip through.
        std::shared_ptr<void> meanwhile = RestChangesInFlight::change(during);
        before.reset();
        // The change the export began waiting for has settled by now, but the one started since
        // has to hold the file back just the same.
        EXPECT_TRUE(model.progressDownloads().empty()) << "the file was asked for with a change still out";
        // With the last change gone the export has to go on by itself, as no timer will end the
        // wait.
        meanwhile.reset();
        ASSERT_TRUE(waitUntil([&] { return !model.downloadInProgress(); }));
        // One request for the file and no more, although two changes settled during the wait.
        EXPECT_EQ(service().requests(u"POST"_s, kExportPath).size(), exportsBefore + 1);
        EXPECT_TRUE(m_alerts.alerts().isEmpty()) << qPrintable(alertText(m_alerts));
        // The wait's end, come late, changes nothing.
        for (const std::function<void()> &ended : std::as_const(ends))
            ended();
        EXPECT_TRUE(m_alerts.alerts().isEmpty()) << qPrintable(alertText(m_alerts));
    }
}
