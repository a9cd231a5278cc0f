// The socket message format: writing requests, and reading replies and pushed events.
#include "core/VantryJSON.h"
#include "realtime/VantryRequest.h"
#include "realtime/VantryResponse.h"
#include "signing/DataBase64.h"
#include "signing/StringSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The header of a serialised message, read by Qt's own JSON reader (not the client's).
QJsonObject headerOf(const QByteArray &message)
{
    // The first blank line ends the header, so blank lines inside a body do no harm. Without one,
    // the whole message is taken as the header.
    const qsizetype separator = message.indexOf("\n\n");
    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(separator < 0 ? message : message.left(separator), &error);
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a
    // parse error the returned object is empty, so the caller's value checks fail too.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << message.toStdString();
    return document.object();
}

// All the bytes of a literal, zero bytes included.
template <std::size_t N> QByteArray bytes(const char (&literal)[N])
{
    // N counts the literal's closing zero byte, hence N - 1. Passing the length keeps embedded
    // zero bytes, where a constructor that looks for the terminator would stop at the first one.
    return QByteArray(literal, qsizetype(N - 1));
}

} // namespace

TEST(VantryRequestTest, SerialisesWithoutBodyAsTheHeaderAlone)
{
    VantryRequest request({ QStringLiteral("session"), QStringLiteral("end"), QStringLiteral("X") },
        QStringLiteral("PUT"), std::nullopt, std::nullopt);
    // Dates are in seconds while datems is in milliseconds, so 1.5 must be written as 1500.
    request.setDate(VantryDate(1.5));
    const QByteArray message = request.serialize();

    EXPECT_TRUE(message.endsWith('}'));
    EXPECT_FALSE(message.contains('\n'));
    const QJsonObject header = headerOf(message);
    EXPECT_EQ(header.value("datems").toDouble(), 1500.0);
    EXPECT_EQ(header.value("method").toString(), "PUT");
    EXPECT_EQ(header.value("request-id").toString(), request.requestId()->description());
    EXPECT_EQ(header.value("resource").toArray(), QJsonArray({ "session", "end", "X" }));
    EXPECT_EQ(header.value("Client-Tag").toString(), StringSystem::clientTag());
    EXPECT_FALSE(header.contains("Content-MD5"));
    EXPECT_FALSE(header.contains("Content-Type"));
    EXPECT_FALSE(request.md5Checksum());
}

TEST(VantryRequestTest, SerialisesBodyAfterABlankLine)
{
    // The body holds a zero byte, a blank line and braces, so it survives only if it is copied by
    // length and neither escaped nor cut.
    const QByteArray jpeg = bytes("\xFF\xD8\x00\n\n{}\xFF\xD9");
    VantryRequest request(
        { QStringLiteral("attachment") }, QStringLiteral("PUT"), jpeg, QStringLiteral("image/jpeg"));
    const QByteArray message = request.serialize();

    EXPECT_TRUE(message.endsWith(QByteArray("\n\n") + jpeg));
    const QJsonObject header = headerOf(message);
    EXPECT_EQ(header.value("Content-Type").toString(), "image/jpeg");
    EXPECT_EQ(header.value("Content-MD5").toString(), DataBase64::base64String(DataBase64::md5Value(jpeg)));
    // An MD5 value has 16 bytes, which padded Base64 writes as 24 characters; hexadecimal would
    // give 32.
    EXPECT_EQ(header.value("Content-MD5").toString().size(), 24);
}

TEST(VantryRequestTest, ZeroByteBodyCountsAsABody)
{
    // An optional that holds an empty array differs from std::nullopt: the separator and the
    // checksum are still written, although no body bytes follow.
    VantryRequest request({ QStringLiteral("x") }, QStringLiteral("POST"), QByteArray(), std::nullopt);
    const QByteArray message = request.serialize();
    EXPECT_TRUE(message.endsWith("}\n\n"));
    EXPECT_EQ(*request.md5Checksum(), QStringLiteral("1B2M2Y8AsgTpgAmY7PhCfg==")); // MD5 of nothing
}

TEST(VantryRequestTest, UndatedRequestCarriesTheCurrentTimeAndEachRequestItsOwnId)
{
    VantryRequest first({}, QStringLiteral("GET"), std::nullopt, std::nullopt);
    VantryRequest second({}, QStringLiteral("GET"), std::nullopt, std::nullopt);
    EXPECT_NE(*first.requestId(), *second.requestId());
    // The written time must lie between two clock readings taken around serialize(). The
    // millisecond of slack on each side lets a value cut or rounded to whole milliseconds pass.
    const double before = VantryDate::now().timeIntervalSince1970() * 1000.0;
    const double written = headerOf(first.serialize()).value("datems").toDouble();
    EXPECT_GE(written, before - 1.0);
    EXPECT_LE(written, VantryDate::now().timeIntervalSince1970() * 1000.0 + 1.0);
}

TEST(VantryRequestTest, WrittenMessageReadsBack)
{
    // The quote and braces in the resource must be escaped on writing and must not end the header
    // on reading. PUT is used because the reader turns down some methods, POST among them.
    VantryRequest request({ QStringLiteral("question"), QStringLiteral("Q \"}{") }, QStringLiteral("PUT"),
        QByteArray("{\"id\":1}"), QStringLiteral("text/json"));
    // A whole second, because the reader drops fractions and the date could not otherwise compare
    // equal.
    request.setDate(VantryDate(2.0));
    const VantryResponsePtr read = VantryResponse::responseFromJSON(request.serialize());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->requestId(), request.requestId());
    EXPECT_EQ(read->resource(), request.resource());
    EXPECT_EQ(read->body(), request.body());
    EXPECT_EQ(read->date()->timeIntervalSince1970(), 2.0);
}

// One message and what the reader should make of it. The default body, std::nullopt, means that no
// body is expected, which is distinct from an empty one. Rejected cases leave it unset, since the
// body is compared only when a response exists.
struct ReadCase {
    const char *name;
    QByteArray message;
    bool accepted;
    std::optional<QByteArray> body = std::nullopt;

    // GoogleTest finds this by argument lookup and prints the short name in place of the raw bytes
    // of the case.
    friend void PrintTo(const ReadCase &c, std::ostream *out) { *out << c.name; }
};

class VantryResponseReadTest : public ::testing::TestWithParam<ReadCase> { };

TEST_P(VantryResponseReadTest, ReadsOrDrops)
{
    const ReadCase &c = GetParam();
    const VantryResponsePtr response = VantryResponse::responseFromJSON(c.message);
    ASSERT_EQ(bool(response), c.accepted) << c.message.toStdString();
    if (response) {
        EXPECT_EQ(response->body(), c.body);
    }
}

// Each name becomes part of a test name, so it must be unique and hold only letters, digits or
// underscores. Line feeds stand in ordinary literals joined to the raw ones, because inside a raw
// literal \n would be two characters. In BraceInsideString, the header must run past the brace in
// "a}b{" to the one that closes the object, leaving "body" as the body.
INSTANTIATE_TEST_SUITE_P(Cases, VantryResponseReadTest,
    ::testing::Values(ReadCase { "HeaderOnly", R"({"method":"PUSH"})", true },
        ReadCase { "BraceInsideString",
            R"({"method":"PUSH","resource":["a}b{"]})"
            "\n\nbody",
            true, QByteArray("body") },
        ReadCase { "EscapedQuoteInsideString",
            R"({"method":"PUSH","resource":["a\"}"]})"
            "\n\nx",
            true, QByteArray("x") },
        // A string that ends in an escaped backslash still ends at its quote.
        ReadCase { "EscapedBackslashBeforeQuote",
            R"({"method":"PUSH","resource":["a\\"]})"
            "\n\nx",
            true, QByteArray("x") },
        ReadCase { "LeadingBlank", R"( {"method":"PUSH"})", false },
        ReadCase { "LeadingLineFeed", "\n{\"method\":\"PUSH\"}", false },
        ReadCase { "SingleLineFeedMeansNoBody", "{\"method\":\"PUSH\"}\nbytes", true },
        ReadCase { "BlankLineAndNothingIsAnEmptyBody", "{\"method\":\"PUSH\"}\n\n", true, QByteArray("") },
        ReadCase { "BodyMayHoldAnyBytes", bytes("{\"method\":\"RESP\"}\n\n\x00\xFF\n\n}"), true,
            bytes("\x00\xFF\n\n}") },
        ReadCase { "MethodPostIsNotAccepted", R"({"method":"POST"})", false },
        ReadCase { "MethodDeleteIsNotAccepted", R"({"method":"DELETE"})", false },
        ReadCase { "MethodMissing", R"({"status":200})", false },
        ReadCase { "MethodNotText", R"({"method":1})", false },
        ReadCase { "Unbalanced", R"({"method":"PUSH")", false },
        ReadCase { "StringNeverCloses", R"({"method":"PUSH)", false },
        ReadCase { "NotJSON", R"({method:PUSH})", false }, ReadCase { "Empty", "", false },
        ReadCase { "ArrayIsNoHeader", R"(["method"])", false }),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(VantryResponseTest, ReadsTheHeaderKeys)
{
    const QString id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    // The odd values are chosen to show what the reader drops: 2999 milliseconds becomes 2
    // seconds, not 2.999 or 3, and the resource loses its 7 and its null while the remaining texts
    // keep their order.
    const VantryResponsePtr response = VantryResponse::responseFromJSON(
        QStringLiteral(R"({"method":"RESP","status":201,"request-id":"%1","datems":2999,)"
                       R"("resource":["question",7,"Q1",null,"end"],"Content-Type":"image/png"})")
            .arg(id));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->method(), "RESP");
    EXPECT_EQ(response->status(), 201u);
    EXPECT_EQ(response->requestId(), VantryID::identifierFromString(id));
    EXPECT_EQ(response->date()->timeIntervalSince1970(), 2.0); // the fraction of a second is dropped
    EXPECT_EQ(response->resource(), QStringList({ "question", "Q1", "end" })); // only the texts
    EXPECT_FALSE(response->contentType()); // received Content-Type is not read
}

TEST(VantryResponseTest, LenientHeaderValues)
{
    // Only the method is sound here. A value of the wrong kind falls back by itself and does not
    // reject the message: the text "200" is not converted and gives 0, the malformed id gives
    // none, and 1500.5, not being a whole number, gives 0 rather than 1.
    const VantryResponsePtr response = VantryResponse::responseFromJSON(QByteArray(
        R"({"method":"PUSH","status":"200","request-id":"not an id","datems":1500.5,"resource":"x"})"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status(), 0u);
    EXPECT_FALSE(response->requestId());
    EXPECT_EQ(response->date()->timeIntervalSince1970(), 0.0);
    EXPECT_TRUE(response->resource().isEmpty());

    // GET is accepted as well, and missing keys end in the same fallbacks as unusable ones.
    const VantryResponsePtr bare = VantryResponse::responseFromJSON(QByteArray(R"({"method":"GET"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status(), 0u);
    EXPECT_FALSE(bare->body());
}

TEST(VantryResponseTest, TheBodyTreeIsReadAheadOnceAndAfreshAfterwards)
{
    const VantryResponsePtr response = VantryResponse::responseFromJSON(
        QByteArray("{\"method\":\"PUSH\",\"resource\":[\"answer\"]}\n\n{\"count\":3}"));
    ASSERT_TRUE(response);
    // Parses the body before anyone asks for it. The first takeBodyTree may hand out that tree,
    // but a later call must build a new one from the body bytes.
    response->readBodyTreeAhead();
    const JsonDictPtr ahead = response->takeBodyTree().toDictionary();
    ASSERT_TRUE(ahead);
    EXPECT_EQ(ahead->value(QStringLiteral("count")).toInt64(), 3);
    ahead->insert(QStringLiteral("count"), 4); // a taker's change reaches no later taker
    const JsonDictPtr again = response->takeBodyTree().toDictionary();
    ASSERT_TRUE(again);
    // Compares the pointers, not the contents. The first tree is still held here, so a new one
    // cannot happen to reuse its address.
    EXPECT_NE(again, ahead);
    EXPECT_EQ(again->value(QStringLiteral("count")).toInt64(), 3);

    const VantryResponsePtr notJSON
        = VantryResponse::responseFromJSON(QByteArray("{\"method\":\"PUSH\"}\n\nnot json"));
    ASSERT_TRUE(notJSON);
    // Reading ahead must tolerate a body that is not JSON; the taker then gets nothing, just as
    // for a message without a body, which is taken below without reading ahead.
    notJSON->readBodyTreeAhead();
    EXPECT_TRUE(notJSON->takeBodyTree().isNothing());
    const VantryResponsePtr bodiless = VantryResponse::responseFromJSON(QByteArray("{\"method\":\"PUSH\"}"));
    EXPECT_TRUE(bodiless->takeBodyTree().isNothing());
}

TEST(VantryResponseTest, ResourcesOfSuccessiveMessagesEachReadTheirOwnPath)
{
    // A path read again is shared with the message before; any change of it is read anew.
    const char *headers[] = {
        R"({"method":"PUSH","resource":["answer"]})",
        R"({"method":"PUSH","resource":["answer"]})",
        R"({"method":"PUSH","resource":["answer","x"]})",
        R"({"method":"PUSH","resource":["answe"]})",
        R"({"method":"PUSH","resource":[1,"answer"]})",
        R"({"method":"PUSH","resource":["answer"]})",
        R"({"method":"PUSH","resource":[]})",
        R"({"method":"PUSH"})",
    };
    // Matches headers by index. "answe" is a shorter beginning of an earlier path, so comparing
    // only a prefix would show. In the fifth entry the number is dropped, leaving "answer". The
    // last two must come out empty and not inherit the path before them.
    const QStringList expected[]
        = { { "answer" }, { "answer" }, { "answer", "x" }, { "answe" }, { "answer" }, { "answer" }, {}, {} };
    // The order of the messages is part of the test, since each one is read right after the path
    // it might wrongly share.
    for (size_t i = 0; i < std::size(headers); ++i) {
        const VantryResponsePtr response = VantryResponse::responseFromJSON(QByteArray(headers[i]));
        ASSERT_TRUE(response) << i;
        EXPECT_EQ(response->resource(), expected[i]) << i;
    }
}
