// The telemetry session and its file: schema, identifiers, the clock, one file per session, and
// valid JSON whatever the events hold.
#include "TelemetryTestSupport.h"

#include "frame/telemetry/FennicDevice.h"
#include "frame/telemetry/FennicUuid.h"

#include "ScopedClock.h"
#include "bundle/BundleInfo.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <thread>
#include <vector>

namespace {

// The anchors make it match the whole text, and the classes admit upper-case digits alone, so an
// identifier written in lower case fails.
const QRegularExpression kUpperUuid(
    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
// 2016-03-01T14:05:09.125Z, exact in binary so milliseconds do not round.
constexpr double kStart = 1456841109.125;

// The one-key dictionary the tests log as an event's body; they find their events again by reading
// "text" back from the file.
JsonDictPtr payload(const QString &text)
{
    return JsonDict::create({ { QStringLiteral("text"), text } });
}

// EXPECT rather than ASSERT, because a failed ASSERT returns without a value and so cannot stand
// in a function that returns one. toHex gives lower-case digits, the form the digest is compared
// in.
QString md5OfFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
}

} // namespace

using TelemetrySessionTest = TelemetryFolderTest;

// The clock moves by hand, so each date follows from kStart: the first event at 09.125 s, the
// second and third 0.5 s later at 09.625, the end another 1.0 s later at 10.625.
TEST_F(TelemetrySessionTest, sessionFileHasTheSchemaTheCollectorReads)
{
    // Fixed before the session is made, so that the session's start is also taken from this clock;
    // otherwise the duration below could not be exact.
    ScopedClock clock { VantryDate(kStart) };
    fennic::session session(QStringLiteral("prod"), QStringLiteral("2.3.4"));
    session.log_event(QStringLiteral("HTTP Error"), payload(QStringLiteral("first")));
    clock.advance(0.5);
    session.log_event(QStringLiteral("HTTP Error"), payload(QStringLiteral("second")));
    session.log_event(QStringLiteral("Exception"), payload(QStringLiteral("third")));
    clock.advance(1.0);
    session.end();

    const QString name = session.session_id().toString() + QLatin1String(".json");
    // Compares the whole list, so a second file fails as well as a missing one. It is an ASSERT
    // because everything after it reads this file.
    ASSERT_EQ(sessionFiles(), QStringList { name });
    const QByteArray bytes = readFile(name);
    EXPECT_FALSE(bytes.contains('\n')) << "written without extra white space";
    const QJsonObject object = sessionObject(name);

    const QStringList keys = object.keys();
    // Set equality catches an extra key as well as a missing one, while leaving the order of the
    // keys open.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
        (QSet<QString> { "version", "app-ver", "configuration", "client", "session-id", "device-id",
            "hardware-id", "device", "timestamp", "duration", "events" }))
        << "no user-id without a user";
    EXPECT_TRUE(bytes.contains("\"version\":1,"));
    EXPECT_EQ(object["app-ver"].toString(), "2.3.4");
    EXPECT_EQ(object["configuration"].toString(), "prod");
    EXPECT_EQ(object["client"].toString(), "kelo-mac");
    EXPECT_EQ(object["session-id"].toString(), session.session_id().toString());
    for (const char *key : { "session-id", "device-id", "hardware-id" })
        EXPECT_TRUE(kUpperUuid.match(object[QLatin1String(key)].toString()).hasMatch()) << key;
    // The session's own timestamp is the moment of its end, not its start: 09.125 + 0.5 + 1.0 =
    // 10.625.
    EXPECT_EQ(object["timestamp"].toString(), "2016-03-01T14:05:10.625Z");
    EXPECT_TRUE(object["duration"].isDouble());
    EXPECT_DOUBLE_EQ(object["duration"].toDouble(), 1.5);

    const QJsonObject device = object["device"].toObject();
    EXPECT_EQ(device["app-id"].toString(), BundleInfo::bundleIdentifier());
    EXPECT_EQ(device["app-name"].toString(), BundleInfo::displayName());
    // On Linux /proc/self/exe is the running program, so the expected digest is that of this
    // test's own executable.
    EXPECT_EQ(device["app-digest"].toString(), md5OfFile(QStringLiteral("/proc/self/exe")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(device["app-digest"].toString())
                    .hasMatch());
    EXPECT_EQ(device["os"].toString(), "OSX");
    // Checks a subset: a key such as "country" or "model" may be absent, but a key outside the
    // list, or a value that is not a string, fails.
    for (const QString &key : device.keys()) {
        EXPECT_TRUE(QStringList(
            { "app-id", "app-name", "app-digest", "country", "lang", "model", "os", "os-ver", "name" })
                        .contains(key))
            << qPrintable(key);
        EXPECT_TRUE(device[key].isString()) << qPrintable(key);
    }

    const QJsonObject events = object["events"].toObject();
    // Events are grouped by name, one array for each. QJsonObject gives its keys sorted, so
    // "Exception" comes first although it was logged last.
    EXPECT_EQ(events.keys(), QStringList({ "Exception", "HTTP Error" }));
    const QJsonArray http = events["HTTP Error"].toArray();
    ASSERT_EQ(http.size(), 2);
    // Within one name the array keeps the order of logging, and each entry has the time of its own
    // log_event call rather than that of the end.
    EXPECT_EQ(http[0].toObject()["payload"].toObject()["text"].toString(), "first");
    EXPECT_EQ(http[0].toObject()["timestamp"].toString(), "2016-03-01T14:05:09.125Z");
    EXPECT_EQ(http[1].toObject()["payload"].toObject()["text"].toString(), "second");
    EXPECT_EQ(http[1].toObject()["timestamp"].toString(), "2016-03-01T14:05:09.625Z");
    EXPECT_EQ(http[0].toObject().keys(), QStringList({ "payload", "timestamp" }));
}

// Ending writes a file even when nothing was logged. The user identifier is set before the end,
// since the file is written there.
TEST_F(TelemetrySessionTest, emptySessionWritesAnEmptyEventsObjectAndTheUserWhenSet)
{
    fennic::session session(QStringLiteral("prod"), QStringLiteral("1.0"));
    const fennic::uuid user = fennic::uuid::parse(QStringLiteral("0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"));
    session.set_user_id(user);
    session.end();

    const QString name = session.session_id().toString() + QLatin1String(".json");
    // Looks at the bytes so that a missing key, a null or an empty array cannot pass for the empty
    // object.
    EXPECT_TRUE(readFile(name).contains("\"events\":{}"));
    // The identifier was parsed from lower case and is written in upper case, like the others in
    // the file.
    EXPECT_EQ(sessionObject(name)["user-id"].toString(), "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0");
}

TEST_F(TelemetrySessionTest, endTwiceWritesOneFileAndLaterEventsNeverAppear)
{
    ScopedClock clock { VantryDate(kStart) };
    fennic::session session(QStringLiteral("prod"), QStringLiteral("1.0"));
    session.log_event(QStringLiteral("Before"), payload(QStringLiteral("kept")));
    clock.advance(1);
    session.end();
    const QString name = session.session_id().toString() + QLatin1String(".json");
    // Taken before the second end, as the reference for the byte comparison below.
    const QByteArray first = readFile(name);

    session.log_event(QStringLiteral("After"), payload(QStringLiteral("dropped")));
    // Moves the clock so that a second write would show: its timestamp would be later and its
    // duration 6 instead of 1, even if the late event had been dropped.
    clock.advance(5);
    session.end();

    EXPECT_EQ(sessionFiles(), QStringList { name });
    EXPECT_EQ(readFile(name), first);
    EXPECT_FALSE(first.contains("After"));
    EXPECT_TRUE(session.ended());
}

TEST_F(TelemetrySessionTest, sessionsGetTheirOwnIdsAndShareTheDeviceId)
{
    fennic::session one(QStringLiteral("prod"), QStringLiteral("1.0"));
    fennic::session two(QStringLiteral("prod"), QStringLiteral("1.0"));
    one.end();
    two.end();
    // The file is named after the session identifier, so two equal ones would share a file and
    // make the comparisons below meaningless.
    ASSERT_NE(one.session_id(), two.session_id());
    EXPECT_EQ(sessionFiles().size(), 2);
    const QJsonObject a = sessionObject(one.session_id().toString() + QLatin1String(".json"));
    const QJsonObject b = sessionObject(two.session_id().toString() + QLatin1String(".json"));
    EXPECT_EQ(a["device-id"], b["device-id"]);
    EXPECT_EQ(a["hardware-id"], b["hardware-id"]);

    // A device file of another length is replaced by a new identifier of 16 bytes.
    QFile device(QDir(folder()).filePath(QStringLiteral(".device")));
    EXPECT_EQ(device.size(), 16);
    // WriteOnly truncates, so the 16 bytes become the 5 of "short". This comes before the third
    // session is made, which then has to find the damaged file.
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.write("short");
    device.close();
    fennic::session three(QStringLiteral("prod"), QStringLiteral("1.0"));
    three.end();
    const QJsonObject c = sessionObject(three.session_id().toString() + QLatin1String(".json"));
    EXPECT_NE(c["device-id"], a["device-id"]);
    EXPECT_EQ(QFileInfo(device.fileName()).size(), 16);
}

TEST_F(TelemetrySessionTest, fileIsValidJsonWhateverTheEventsHold)
{
    // Mixes control characters, a NUL inside the text, the quote and backslash that JSON must
    // escape, a character outside the basic plane (two UTF-16 units) and U+2028.
    const QString hostile = QStringLiteral("tab\there, cr\r, nul ") + QChar(0)
        + QStringLiteral(" bell \a esc \x1b")
        + QStringLiteral(" quote \" backslash \\ slash / del \x7f emoji ")
        + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" line\u2028sep");
    // Half of a surrogate pair has no valid UTF-8 form, so the text cannot be expected back
    // unchanged; the check below asks just for some string.
    const QString loneSurrogate = QString(QChar(0xD800)) + QStringLiteral("x");
    fennic::session session(QStringLiteral("prod"), QStringLiteral("1.0"));
    const JsonDictPtr weird = payload(hostile);
    weird->insert(QStringLiteral("broken"), loneSurrogate);
    // JSON has no notation for NaN; the value is expected to come back as null, with its key kept.
    weird->insert(QStringLiteral("notANumber"), std::numeric_limits<double>::quiet_NaN());
    // The same text serves as the event's name, which becomes an object key, so keys need the same
    // escaping as values.
    session.log_event(hostile, weird);
    session.end();

    const QJsonObject events
        = sessionObject(session.session_id().toString() + QLatin1String(".json"))["events"].toObject();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.keys().first(), hostile);
    const QJsonObject logged = events[hostile].toArray()[0].toObject()["payload"].toObject();
    EXPECT_EQ(logged["text"].toString(), hostile);
    EXPECT_TRUE(logged["broken"].isString());
    EXPECT_TRUE(logged["notANumber"].isNull());
}

TEST_F(TelemetrySessionTest, loggingFromSeveralThreadsWhileEndingLosesNoWrittenEventAndKeepsTheFileWhole)
{
    fennic::session session(QStringLiteral("prod"), QStringLiteral("1.0"));
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread logs under its own name, so its numbers 0, 1, 2 and so on form a separate
        // array whose order can be checked whatever the threads' interleaving.
        threads.emplace_back([&session, t] {
            for (int i = 0; i < kEach; ++i)
                session.log_event(QStringLiteral("Thread %1").arg(t), payload(QString::number(i)));
        });
    }
    // Ends while the threads log: whatever made it in is written whole and in order.
    std::thread ender([&session] { session.end(); });
    // The loggers and the ender are all joined before the file is read, so neither the session nor
    // its file is still in use.
    for (auto &thread : threads)
        thread.join();
    ender.join();

    const QJsonObject events
        = sessionObject(session.session_id().toString() + QLatin1String(".json"))["events"].toObject();
    // Each list must be an unbroken run from 0: 0 to 136 passes, 0, 1, 3 fails at index 2. How
    // many events got in depends on timing, so no count is expected, and a thread may have no list
    // at all.
    for (const QString &name : events.keys()) {
        const QJsonArray list = events[name].toArray();
        for (int i = 0; i < list.size(); ++i)
            ASSERT_EQ(list[i].toObject()["payload"].toObject()["text"].toString(), QString::number(i))
                << qPrintable(name);
    }
}

TEST(TelemetryIdentifierTest, textFormAndParsing)
{
    const fennic::uuid id = fennic::uuid::parse(QStringLiteral("0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0"));
    EXPECT_EQ(id.toString(), "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0");
    EXPECT_EQ(fennic::uuid::parse(id.toString()), id);
    // Malformed text gives the zero identifier, the same result as the all-zero text, so isZero
    // cannot tell the two apart. Two entries have the right length of 36 but a misplaced hyphen or
    // braces, so a check of the length alone would let them through.
    const QStringList zeros = {
        "",
        "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F",
        "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F00",
        "0F1E2D3C4B5A-4978-8796-A5B4C3D2E1F0-",
        "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1FG",
        "{F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F}",
        "00000000-0000-0000-0000-000000000000",
    };
    for (const QString &text : zeros)
        EXPECT_TRUE(fennic::uuid::parse(text).isZero()) << qPrintable(text);
}

TEST(TelemetryIdentifierTest, randomIdentifiersAreVersionFourAndDistinct)
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const fennic::uuid id = fennic::uuid::random();
        // The high half of byte 6 holds the version, 4; the top two bits of byte 8 hold the
        // variant, binary 10, so that byte lies between 0x80 and 0xBF.
        EXPECT_EQ(id.bytes()[6] & 0xF0, 0x40);
        EXPECT_EQ(id.bytes()[8] & 0xC0, 0x80);
        seen.insert(id.toString());
    }
    EXPECT_EQ(seen.size(), 1000);
}

TEST(TelemetryIdentifierTest, hardwareIdentifierFromAnAddress)
{
    // SHA-1 of the six bytes, cut to 16, with the name-based version and the variant bits.
    const auto address = fennic::device::parse_hardware_address(QStringLiteral("00:1c:42:ab:cd:ef"));
    // Must hold before the next statement dereferences the result.
    ASSERT_TRUE(address);
    // The fixed bits show in the text: the third group starts with 5, the version for SHA-1 names,
    // and the fourth with B, binary 1011, whose top two bits are the variant.
    EXPECT_EQ(
        fennic::device::hardware_identifier(*address).toString(), "F477C83B-0FFA-5BCA-B214-C406BBAE10BB");
    for (const char *bad :
        { "", "00:1c:42:ab:cd", "00:1c:42:ab:cd:ef:01", "00:1c:42:ab:cd:eg", "001c42abcdef" })
        EXPECT_FALSE(fennic::device::parse_hardware_address(QLatin1String(bad))) << bad;
}

TEST(TelemetryIdentifierTest, digestOfAFileThatCannotBeOpenedIsZeros)
{
    // The fallback has the 32 characters of a real MD5 in hex, so the field keeps its form even
    // when there is nothing to hash.
    EXPECT_EQ(fennic::device::file_digest(QStringLiteral("/nonexistent/executable")), QString(32, u'0'));
}
