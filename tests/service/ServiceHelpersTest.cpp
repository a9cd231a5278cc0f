// The pipeline's helpers: Base64 and digests, HTTP dates, signing, null removal, the client tag,
// the UTC offsets and reply parsing without a transport.

#include "FakeService.h"

#include "service/NullCollection.h"
#include "service/RestRequestService.h"
#include "signing/DataBase64.h"
#include "signing/DateRFC.h"
#include "signing/HttpChallenges.h"
#include "signing/MutableURLRequestExtension.h"
#include "signing/StringSystem.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ctime>

namespace {

// "Tue, 08 Dec 2026 07:05:44 GMT"
constexpr double kVectorDate = 1796713544;

// The vectors run through each padding case: one spare byte gives two "=", two spare bytes give
// one, and a multiple of three gives none. The empty input must give an empty string.
TEST(DataBase64, EncodesTheRfc4648VectorsWithoutLineBreaks)
{
    const std::pair<const char *, const char *> vectors[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
    };
    for (const auto &[plain, encoded] : vectors)
        EXPECT_EQ(DataBase64::base64String(QByteArray(plain)), QString::fromLatin1(encoded)) << plain;
    // 300 bytes encode to 400 characters, far beyond the 76 at which MIME encoders wrap, so a
    // wrapping encoder would show its line break here.
    EXPECT_FALSE(DataBase64::base64String(QByteArray(300, 'x')).contains(u'\n'));
}

// Covers what the decoder accepts besides plain input: foreign characters are passed over wherever
// they stand, padding may be missing, and input that yields no whole byte must test false.
TEST(DataBase64, DecodingSkipsCharactersOutsideTheAlphabet)
{
    EXPECT_EQ(DataBase64::dataByBase64DecodingString(QStringLiteral("Zm9v\r\nYmFy")), QByteArray("foobar"));
    EXPECT_EQ(DataBase64::dataByBase64DecodingString(QStringLiteral(" Zm 9v Yg== ")), QByteArray("foob"));
    // Three characters carry 18 bits, enough for two bytes, so the missing "=" must not cost the
    // last byte.
    EXPECT_EQ(DataBase64::dataByBase64DecodingString(QStringLiteral("Zm8")), QByteArray("fo"));
    EXPECT_FALSE(DataBase64::dataByBase64DecodingString(QString()));
    // Nothing remains once the foreign characters are skipped, and that counts as a failure just
    // as the null string does.
    EXPECT_FALSE(DataBase64::dataByBase64DecodingString(QStringLiteral("!*&\u00e9")));
    // A single character carries only 6 bits, less than one byte, so there is nothing to return.
    EXPECT_FALSE(DataBase64::dataByBase64DecodingString(QStringLiteral("Z")));
}

// The digests come back as raw bytes, which is why each is passed through toHex() before it is
// compared with the printed form.
TEST(DataBase64, DigestsMatchPublishedVectors)
{
    // RFC 1321, appendix A.5.
    EXPECT_EQ(DataBase64::md5Value(QByteArray()).toHex(), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(DataBase64::md5Value("abc").toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    // RFC 2202, HMAC-SHA1 test case 2; only `length` bytes of the key count.
    const QByteArray data("what do ya want for nothing?");
    EXPECT_EQ(DataBase64::hmacWithKey(data, "Jefe", 4).toHex(),
        QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"));
    // The key text has seven characters but the length says 4, so "XYZ" must be left out and the
    // digest must equal the one above.
    EXPECT_EQ(DataBase64::hmacWithKey(data, "JefeXYZ", 4).toHex(),
        QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"));
}

// Default locale and time zone are process-wide, so both are changed for the checks and put back
// at the end. The EXPECT macros do not leave the function, so a failed check still reaches the
// restoring lines.
TEST(DateRFC, WritesGmtWithEnglishNamesInAnyLocaleAndZone)
{
    const QLocale oldLocale;
    const QByteArray oldTz = qgetenv("TZ");
    // With German as the default, a formatter that asks the default locale for day and month names
    // would not write "Tue" and "Dec".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The C library holds on to the zone it has read; tzset() makes it read the changed TZ.
    tzset();
    // In this zone the local clock shows 08:05:44 at that instant, so a result built from local
    // time would be an hour off and fail.
    EXPECT_EQ(
        DateRFC::rfc1123String(VantryDate(kVectorDate)), QStringLiteral("Tue, 08 Dec 2026 07:05:44 GMT"));
    // Fractions of a second are cut, never rounded up.
    EXPECT_EQ(DateRFC::rfc1123String(VantryDate(kVectorDate + 0.999)),
        QStringLiteral("Tue, 08 Dec 2026 07:05:44 GMT"));
    // Zero is a real date, the epoch itself, and must not be taken for a missing one.
    EXPECT_EQ(DateRFC::rfc1123String(VantryDate(0)), QStringLiteral("Thu, 01 Jan 1970 00:00:00 GMT"));
    QLocale::setDefault(oldLocale);
    qputenv("TZ", oldTz);
    tzset();
}

// One instant is written in several ways and must read back to the same value: the RFC 1123 form,
// the RFC 850 form with its two-digit year, and the asctime form, which names no zone and pads the
// day with a space.
TEST(DateRFC, ReadsTheThreeHttpDateForms)
{
    const VantryDate expected(kVectorDate);
    EXPECT_EQ(DateRFC::dateFromRFC1123(QStringLiteral("Tue, 08 Dec 2026 07:05:44 GMT")), expected);
    EXPECT_EQ(DateRFC::dateFromRFC1123(QStringLiteral("Tuesday, 08-Dec-26 07:05:44 GMT")), expected);
    EXPECT_EQ(DateRFC::dateFromRFC1123(QStringLiteral("Tue Dec  8 07:05:44 2026")), expected);
    // A numeric zone is taken off the clock time: 08:05:44 at +0100 is 07:05:44 GMT.
    EXPECT_EQ(DateRFC::dateFromRFC1123(QStringLiteral("Tue, 08 Dec 2026 08:05:44 +0100")), expected);
    // A round trip through writer and reader on a leap day of a century year, which exists because
    // 2000 is divisible by 400.
    EXPECT_EQ(DateRFC::dateFromRFC1123(DateRFC::rfc1123String(VantryDate(951782400))),
        VantryDate(951782400)); // 29 Feb 2000

    // Each entry breaks one thing: no text, no date at all, an unknown month, a day the month
    // lacks, an unknown zone, an unknown weekday, an hour past 23. A lenient parser that rolls 30
    // Feb over into March would fail here.
    for (const char *bad : { "", "yesterday", "Tue, 08 Foo 2026 07:05:44 GMT",
             "Tue, 30 Feb 2026 07:05:44 GMT", "Tue, 08 Dec 2026 07:05:44 XYZ",
             "Xyz, 08 Dec 2026 07:05:44 GMT", "Tue, 08 Dec 2026 25:05:44 GMT" })
        EXPECT_FALSE(DateRFC::dateFromRFC1123(QString::fromLatin1(bad))) << bad;
}

// Pins the whole signature to a literal, so a change in the signed text, the key bytes or the
// header layout shows up. That needs fixed identifiers and a fixed date; the tests with random
// ones check only the form.
TEST(Signing, FixedVectorForAGetWithoutBody)
{
    const auto credentials = VantryCredentials::vantryCredentialsWithUserID(
        *VantryID::identifierFromString(QStringLiteral("11111111-2222-3333-4444-555555555555")),
        *VantryID::identifierFromString(QStringLiteral("00010203-0405-0607-0809-0A0B0C0D0E0F")));
    MutableURLRequest request(QUrl(QStringLiteral("http://127.0.0.1/vantry/v1/user")));
    // Set before signing, because signHttpRequest() adds a date of its own when there is none, and
    // the result would then differ on each run.
    request.setValue(QStringLiteral("Tue, 08 Dec 2026 07:05:44 GMT"), QStringLiteral("Date"));
    // Having no body still writes a Content-Length of 0, which is the "0" in the signed text
    // below.
    MutableURLRequestExtension::setHTTPBody(request, std::nullopt);

    // Fields without a value keep their comma, so positions do not shift. The address is not part
    // of the signed text.
    EXPECT_EQ(MutableURLRequestExtension::stringToSign(request),
        QStringLiteral("GET,,,0,Tue, 08 Dec 2026 07:05:44 GMT"));
    MutableURLRequestExtension::signHttpRequest(request, credentials);
    // The field is looked up in lower case on purpose: header names match without regard to case.
    EXPECT_EQ(request.valueForHTTPHeaderField(QStringLiteral("authorization")),
        QStringLiteral("VNRY ERERESIiMzNERFVVVVVVVQ==:nD75pbsOSOOIXHYH48HVtAX2h2A="));
}

// Covers three cases: null credentials leave the request untouched, without even a Date; a request
// with credentials but no Date gets one; and signing twice keeps both signatures.
TEST(Signing, NoCredentialsNoSignatureAndAMissingDateIsAdded)
{
    MutableURLRequest unsignedRequest(QUrl(QStringLiteral("http://127.0.0.1/x")));
    MutableURLRequestExtension::signHttpRequest(unsignedRequest, nullptr);
    EXPECT_TRUE(unsignedRequest.allHTTPHeaderFields().isEmpty());

    // The socket's opening request has no Content-Length: it signs "GET,,,,<date>".
    const auto credentials = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    // setHTTPBody() is not called here, so no Content-Length is written and the fourth field of
    // the signed text stays empty.
    MutableURLRequest opening(QUrl(QStringLiteral("ws://127.0.0.1/socket")));
    MutableURLRequestExtension::signHttpRequest(opening, credentials);
    const std::optional<QString> date = opening.valueForHTTPHeaderField(QStringLiteral("Date"));
    // A fatal check, because the optional is dereferenced in the lines that follow.
    ASSERT_TRUE(date);
    EXPECT_TRUE(DateRFC::dateFromRFC1123(*date));
    EXPECT_EQ(MutableURLRequestExtension::stringToSign(opening), QStringLiteral("GET,,,,") + *date);

    // A second signature is added to the first, never in its place.
    const QString first = *opening.valueForHTTPHeaderField(QStringLiteral("Authorization"));
    // The Date is in place by now. Only the start of the field is compared, up to the second
    // scheme name, so the value of the added signature is left open.
    MutableURLRequestExtension::signHttpRequest(opening, credentials);
    EXPECT_TRUE(opening.valueForHTTPHeaderField(QStringLiteral("Authorization"))
                    ->startsWith(first + QStringLiteral(", VNRY ")));
}

// Builds one request with everything given and one with as little as possible, to show which
// headers depend on which argument.
TEST(Signing, RequestBuilderWithHostAndIdentifier)
{
    const auto credentials = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    const VantryID session = VantryID::randomVantryID();
    // The body is empty but present, which differs from std::nullopt: it still gets a Content-MD5,
    // as the checks below show.
    const MutableURLRequest request = MutableURLRequestExtension::createRequestWithHost(
        QStringLiteral("https://api.example/"), QStringLiteral("vantry/v2/session"), QStringLiteral("PUT"),
        session, credentials, QByteArray(""), QStringLiteral("application/json"));
    // The host ends in a slash and the path has none in front; the identifier follows as one more
    // path segment.
    EXPECT_EQ(request.url().toString(),
        QStringLiteral("https://api.example/vantry/v2/session/") + session.description());
    EXPECT_EQ(request.timeoutInterval(), 60.0);
    QStringList names;
    for (const auto &field : request.allHTTPHeaderFields())
        names << field.first;
    // The list is compared in order. Authorization stands last, after the headers whose values go
    // into the signature.
    EXPECT_EQ(names,
        QStringList(
            { "Date", "Client-Tag", "Content-MD5", "Content-Length", "Content-Type", "Authorization" }));
    // The MD5 of no bytes, the digest from the RFC 1321 check above, written as Base64 of its 16
    // raw bytes and not of its hex text.
    EXPECT_EQ(request.valueForHTTPHeaderField(QStringLiteral("Content-MD5")),
        QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg=="));

    // No path, identifier, credentials, body or content type: the address is then the host alone.
    const MutableURLRequest bare
        = MutableURLRequestExtension::createRequestWithHost(QStringLiteral("https://api.example/"),
            std::nullopt, QStringLiteral("GET"), std::nullopt, nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(bare.url().toString(), QStringLiteral("https://api.example/"));
    // A missing body still announces length 0, but has no Content-MD5; that is how it differs from
    // the empty body above.
    EXPECT_EQ(bare.valueForHTTPHeaderField(QStringLiteral("Content-Length")), QStringLiteral("0"));
    EXPECT_FALSE(bare.valueForHTTPHeaderField(QStringLiteral("Authorization")));
    EXPECT_FALSE(bare.valueForHTTPHeaderField(QStringLiteral("Content-MD5")));
}

// The tree holds nulls at two depths, at the start and end of one list and at the start of the
// list inside it, so cleaning only the top level would leave some behind.
TEST(NullCollection, RemovesNullsAtEveryDepthAndCopiesTheContainers)
{
    const auto inner = JsonDict::create({ { QStringLiteral("x"), 1 } });
    const auto list
        = JsonList::create({ JsonValue(), 2, JsonList::create({ JsonValue(), inner }), JsonValue() });
    const auto tree = JsonDict::create({ { QStringLiteral("list"), list }, { QStringLiteral("n"), 3 } });
    EXPECT_TRUE(NullCollection::containsNSNull(tree));

    const JsonValue cleaned = NullCollection::removeFromCollection(tree);
    EXPECT_FALSE(NullCollection::containsNSNull(cleaned));
    // The expected tree is built from new containers, so this equality has to go by content. The
    // order of the remaining entries is kept.
    EXPECT_EQ(cleaned,
        JsonValue(JsonDict::create(
            { { QStringLiteral("list"), JsonList::create({ 2, JsonList::create({ inner }) }) },
                { QStringLiteral("n"), 3 } })));
    // The containers must be new ones at the top and one level down, or a change to the result
    // would reach the caller's tree.
    EXPECT_NE(cleaned.toDictionary(), tree);
    EXPECT_NE(cleaned.toDictionary()->value(QStringLiteral("list")).toList(), list);
    EXPECT_EQ(list->size(), 4) << "the original is left as it was";

    // Only a collection can be cleaned: a plain value as the root gives nothing, even when it is
    // not null itself.
    EXPECT_TRUE(NullCollection::removeFromCollection(JsonValue(true)).isNothing());
    EXPECT_TRUE(NullCollection::removeFromCollection(JsonValue()).isNothing());
    EXPECT_FALSE(NullCollection::containsNSNull(JsonValue(5)));
}

// The tag takes its version from the application object, which is global, so the test sets a known
// version and puts the old one back.
TEST(StringSystem, ClientTagNamesClientVersionPlatformAndSystem)
{
    const QString oldVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    // The dots of the version are escaped and the pattern is anchored at both ends, so extra text
    // around the tag fails. The system version must have exactly three numeric parts.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KELO/INSTRUCTOR/1\\.0\\.0/MAC/\\d+\\.\\d+\\.\\d+$"))
                    .match(StringSystem::clientTag())
                    .hasMatch())
        << StringSystem::clientTag().toStdString();
    QCoreApplication::setApplicationVersion(oldVersion);
}

// Challenges are read as HTTP writes them: a scheme only in a scheme's place, never inside a quoted string or
// as a parameter's name or value; several challenges in one field and in several joined fields.
TEST(HttpChallenges, ASchemeIsOnlyWhatStandsInASchemesPlace)
{
    struct Case {
        const char *field;
        const char *schemes; // the schemes read, in order, space-separated
        bool basic;
    };
    // The first entries put "Basic" in places where it is no scheme: after a comma inside quotes,
    // after an escaped quote that does not end the string, as an unquoted value and as a parameter
    // name. Later ones cover bare schemes, empty list items, spaces around "=" and a quote that is
    // never closed.
    const Case cases[] = {
        { "Basic realm=\"proxy\"", "basic", true },
        { "Digest realm=\"p, Basic realm\", nonce=\"n\", qop=\"auth\"", "digest", false },
        { "Digest realm=\"p\\\", Basic realm=x\", nonce=\"n\"", "digest", false },
        { "Digest realm=Basic, nonce=\"n\"", "digest", false },
        { "Digest basic=\"x\", realm=\"p\"", "digest", false },
        { "Digest realm=\"p\", nonce=\"n\", Basic realm=\"q\"", "digest basic", true },
        { "Newauth realm=\"apps\", type=1, title=\"Login to \\\"apps\\\"\", Basic realm=\"simple\"",
            "newauth basic", true },
        { "NTLM, Negotiate", "ntlm negotiate", false },
        { "Negotiate abc==, BASIC", "negotiate basic", true },
        { "Negotiate YIIB/w==", "negotiate", false },
        { ", , Digest realm = \"p\" ,, nonce=n", "digest", false },
        { "Digest realm=\"never ends, Basic", "digest", false },
        { "", "", false },
        { "realm=\"Basic\"", "", false },
    };
    for (const Case &c : cases) {
        // Names the field in each failure message, since all cases share the same check lines.
        SCOPED_TRACE(c.field);
        QByteArrayList schemes;
        for (const HttpChallenge &challenge : HttpChallenge::parse(c.field))
            schemes.append(challenge.scheme);
        // Schemes are expected in lower case however the field writes them: "BASIC" is read as
        // "basic".
        EXPECT_EQ(schemes.join(' '), QByteArray(c.schemes));
        EXPECT_EQ(HttpChallenge::offers(c.field, "Basic"), c.basic);
    }
    const QList<HttpChallenge> read
        = HttpChallenge::parse("Digest realm=\"a, \\\"b\\\"\", qop=auth, Negotiate abc==");
    // Fatal, because both entries are indexed below.
    ASSERT_EQ(read.size(), 2);
    // The comma inside the quotes does not split the value, and the backslashes before the inner
    // quotes are removed.
    EXPECT_EQ(read[0].parameters,
        (QList<QPair<QByteArray, QByteArray>> { { "realm", "a, \"b\"" }, { "qop", "auth" } }));
    // The trailing "==" belongs to the token and must not be read as a parameter with an empty
    // value.
    EXPECT_EQ(read[1].token68, QByteArray("abc=="));
}

// Runs the body with the local zone set to a POSIX TZ value, then restores the old one.
class LocalZone {
public:
    // The old value is read in the initialisers, before the body overwrites it. Whether TZ was set
    // is kept apart, because qgetenv() gives an empty array both for an unset and for an empty
    // variable.
    explicit LocalZone(const char *tz)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalZone()
    {
        // An unset TZ must become unset again: an empty one means UTC to the C library and not the
        // system's own zone.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// Compares two forms of the offset: one with padded hours and the minutes dropped, the other
// exact, with unpadded hours and the minutes kept.
TEST(UTCOffsets, WholeHoursAndHoursWithMinutesUnderSeveralZones)
{
    struct Case {
        const char *tz; // POSIX: the sign is west of GMT
        const char *whole;
        const char *exact;
    };
    // The whole form cuts towards zero: -3:30 becomes "-03:00", not "-04:00". Half an hour west of
    // GMT becomes "00:00" without a sign, while the exact form must keep its minus although the
    // hour is 0.
    const Case cases[] = {
        { "IST-5:30", "05:00", "5:30" },
        { "NST3:30", "-03:00", "-3:30" },
        { "XAT0:30", "00:00", "-0:30" },
        { "EST5", "-05:00", "-5:00" },
        { "JST-9", "09:00", "9:00" },
        { "UTC0", "00:00", "0:00" },
        { "NPT-5:45", "05:00", "5:45" },
        { "XXT-14", "14:00", "14:00" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tz);
        // Lives for one round, so the old zone is back before the next case sets its own.
        LocalZone zone(c.tz);
        EXPECT_EQ(RestRequestService::generateUTCOffset(), QString::fromLatin1(c.whole));
        // The zones in the table have no summer time, so the current date does not affect the
        // result.
        EXPECT_EQ(RestRequestService::utcOffsetForDate(VantryDate::now()), QString::fromLatin1(c.exact));
    }
    // The offset at the given date, not today's: summer time in July, standard time in December.
    LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // This is 1 July 2026, 12:00 GMT, inside the summer time that the zone's rule runs from the
    // last Sunday of March to the last Sunday of October.
    EXPECT_EQ(RestRequestService::utcOffsetForDate(VantryDate(1782907200)), QStringLiteral("2:00"));
    EXPECT_EQ(RestRequestService::utcOffsetForDate(VantryDate(kVectorDate)), QStringLiteral("1:00"));
}

struct Parsed {
    // Counted rather than flagged, so the helper can tell "not yet called" from "called" on both
    // sides of the wait.
    int calls = 0;
    RestResult result;
    VantryError error;
};

// Feeds a reply straight to the parser and returns what its completion delivered. The method is
// fixed as POST, which the tests find again in the error's details.
Parsed parse(const QString &mimeType, int64_t status, const std::optional<QByteArray> &data,
    const std::optional<QString> &resource, const VantryError &transport = {})
{
    Parsed parsed;
    // The completion writes to a local by reference, which is why the helper waits for it before
    // returning.
    RestRequestService::parseRequestResults(mimeType, status, data, resource, QStringLiteral("POST"),
        transport, [&parsed](const RestResult &r, const VantryError &e) {
            ++parsed.calls;
            parsed.result = r;
            parsed.error = e;
        });
    EXPECT_EQ(parsed.calls, 0) << "the completion must not run inside the call";
    // The completion comes through the event loop, so the loop has to turn here; a plain sleep
    // would not deliver it.
    EXPECT_TRUE(waitUntil([&parsed] { return parsed.calls > 0; }));
    return parsed;
}

// A status of 403 becomes the error's code and the "desc" in the body its message. The resource
// and method go into the details, and no address is made up for a reply that has none.
TEST(ReplyParsing, SocketRepliesCarryTheirResourceInsteadOfAnAddress)
{
    const Parsed failed = parse(QStringLiteral("application/json"), 403,
        QByteArray("{\"error\":{\"desc\":\"Not your session\"}}"), QStringLiteral("session/question"));
    EXPECT_EQ(failed.error.code(), 403);
    EXPECT_EQ(failed.error.message(), QStringLiteral("Not your session"));
    EXPECT_EQ(failed.error.userInfoValue(QStringLiteral("fennicResource")).toString(),
        QStringLiteral("session/question"));
    EXPECT_EQ(failed.error.userInfoValue(QStringLiteral("fennicMethod")).toString(), QStringLiteral("POST"));
    EXPECT_FALSE(failed.error.userInfo()->contains(QStringLiteral("fennicUrl")));

    // A status of 201 counts as success just as 200 would, so there is no error and the body
    // arrives parsed.
    const Parsed ok
        = parse(QStringLiteral("application/json"), 201, QByteArray("{\"id\":1}"), QStringLiteral("r"));
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.result.dictionary()->value(QStringLiteral("id")).toInt64(), 1);
}

// With status 0 and no data, the transport's error is all there is to report. It must come through
// with its own code 3, not the status, and with the details it already carried.
TEST(ReplyParsing, ATransportErrorKeepsItsDomainCodeAndMessage)
{
    const JsonDictPtr own = JsonDict::create({ { QStringLiteral("detail"), QStringLiteral("x") } });
    const VantryError transport(
        QString::fromLatin1(kTransportErrorDomain), 3, QStringLiteral("Host not found"), own);
    const Parsed parsed = parse(QStringLiteral("application/json"), 0, std::nullopt, std::nullopt, transport);
    EXPECT_EQ(parsed.error.domain(), QStringLiteral("QNetworkReply"));
    EXPECT_EQ(parsed.error.code(), 3);
    EXPECT_EQ(parsed.error.message(), QStringLiteral("Host not found"));
    EXPECT_EQ(parsed.error.userInfoValue(QStringLiteral("detail")).toString(), QStringLiteral("x"));
    EXPECT_TRUE(parsed.result.isNothing());
}

// Only a list or dictionary counts as a tree, so the number 3 gives nothing, while an empty list
// is still JSON.
TEST(RestResult, HoldsATreeBytesOrNothing)
{
    EXPECT_TRUE(RestResult::fromJSON(JsonValue(3)).isNothing());
    EXPECT_TRUE(RestResult::fromJSON(JsonList::create()).isJSON());
    // Empty bytes are still data: what was stored decides the kind, not its size.
    const RestResult bytes = RestResult::fromData(QByteArray());
    EXPECT_TRUE(bytes.isData());
    EXPECT_FALSE(bytes.isNothing());
    EXPECT_FALSE(bytes.dictionary());
}

} // namespace
