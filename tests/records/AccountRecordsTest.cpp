/*
 * Checks how account records are read from and written back to JSON dictionaries. The reading test
 * is a set of tables: each row gives a small JSON text, a getter bound to the way its record is
 * built, the text the getter must show, and the text it must show when the key is absent. The
 * other tests cover what tables cannot: records made without a dictionary, the exact JSON that the
 * writers produce, and copying. Values are compared as text, so an unset value, an empty string
 * and a zero stay distinct. Each test builds its own records, so the order of the tests does not
 * matter.
 */
#include "RecordFieldTable.h"

#include "records/KeloAllUserSettingsV1.h"
#include "records/KeloAutoLoginResponse.h"
#include "records/KeloLoginResponseV1.h"
#include "records/KeloProfileV2.h"
#include "records/KeloProgressDownload.h"
#include "records/KeloUpdateCheckResponseV2.h"
#include "records/LtiTokenAutoLoginResponse.h"

#include <QStringList>

using namespace RecordFieldTable;
using namespace Qt::Literals::StringLiterals;

namespace {

// The rows feed this identifier in lower case and expect it here in upper case. A row therefore
// passes only if the text was parsed as an identifier and printed again; a getter that handed back
// the raw string would fail.
constexpr char kIdText[] = "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3";

// Records read by their constructor.
template <typename T> std::shared_ptr<T> construct(const JsonValue &tree)
{
    // C++ gives no way to take the address of a constructor, so this wrapper turns one into a
    // plain function. It can then be passed to probe in the same place as the static functions
    // that read a dictionary.
    return std::make_shared<T>(tree);
}

// Flattens the list of clickers into one text, so that a single table row can check the number of
// entries, their order and both fields of each.
Text clickers(const KeloProfileV2 &profile)
{
    QStringList out;
    // The remote id is appended as it is, without the quotes that show puts round strings, so an
    // entry without an id leaves nothing before the @. The input
    // [{"clickerId":"1A2B3C4D","dateRegistered":1500},{}] gives "1A2B3C4D@1500,@0": the empty
    // entry is kept, not skipped.
    for (const auto &c : profile.registeredClickers())
        out << c->remoteId() + u'@' + show(c->dateRegistered());
    return { out.join(u',') };
}

} // namespace

// The text in a row's last column is part of the contract: "unset" means that callers can tell a
// missing key from an empty value, while "false", "0" or "" means that they cannot.
TEST(AccountRecords, ReadEachFieldAndItsDefault)
{
    // Every key of the login reply is untested.
    const auto login
        = [](auto getter) { return probe(&KeloLoginResponseV1::loginResponseFromDictionary, getter); };
    // The malformed id has eleven digits in its last group instead of twelve. It reads as unset,
    // exactly like a missing id, so a caller cannot tell the two apart.
    checkRows({
        { "userid", R"({"userid":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            login(&KeloLoginResponseV1::userid), kIdText, "unset" },
        { "userid malformed", R"({"userid":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f"})",
            login(&KeloLoginResponseV1::userid), "unset", "unset" },
        { "firstName", R"({"firstName":"Ada"})", login(&KeloLoginResponseV1::firstName), R"("Ada")",
            "unset" },
        { "lastName", R"({"lastName":"L"})", login(&KeloLoginResponseV1::lastName), R"("L")", "unset" },
        { "email", R"({"email":"a@b.c"})", login(&KeloLoginResponseV1::email), R"("a@b.c")", "unset" },
        { "studentId", R"({"studentId":"S-1"})", login(&KeloLoginResponseV1::studentId), R"("S-1")",
            "unset" },
        { "firstTimeUser", R"({"firstTimeUser":true})", login(&KeloLoginResponseV1::firstTimeUser), "true",
            "false" },
        { "instructorRemote", R"({"instructorRemote":"0A0B0C01"})",
            login(&KeloLoginResponseV1::instructorRemote), R"("0A0B0C01")", "unset" },
        { "remoteId", R"({"remoteId":"1A2B3C4D"})", login(&KeloLoginResponseV1::remoteId), R"("1A2B3C4D")",
            "unset" },
        { "seckey", R"({"seckey":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            login(&KeloLoginResponseV1::seckey), kIdText, "unset" },
    });

    // These records are read by their constructor, so the getters are probed through construct
    // rather than through a static function.
    const auto token = [](auto getter) { return probe(construct<LtiTokenAutoLoginResponse>, getter); };
    checkRows({
        { "userId", R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            token(&LtiTokenAutoLoginResponse::userId), kIdText, "unset" },
        { "impersonatorUserId", R"({"impersonatorUserId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            token(&LtiTokenAutoLoginResponse::impersonatorUserId), kIdText, "unset" },
    });

    const auto autoLogin = [](auto getter) { return probe(construct<KeloAutoLoginResponse>, getter); };
    // Here firstTimeUser arrives as the number 1 and must still read as true. The expiration date
    // 1999 reads as 1: it is divided by a thousand and the rest dropped, where rounding would give
    // 2. A missing expiration date is unset, not 0, so it cannot be mistaken for a moment in the
    // past.
    checkRows({
        { "userid", R"({"userid":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            autoLogin(&KeloAutoLoginResponse::userid), kIdText, "unset" },
        { "seckey", R"({"seckey":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})",
            autoLogin(&KeloAutoLoginResponse::seckey), kIdText, "unset" },
        { "firstName", R"({"firstName":"Ada"})", autoLogin(&KeloAutoLoginResponse::firstName), R"("Ada")",
            "unset" },
        { "lastName", R"({"lastName":"L"})", autoLogin(&KeloAutoLoginResponse::lastName), R"("L")", "unset" },
        { "email", R"({"email":"a@b.c"})", autoLogin(&KeloAutoLoginResponse::email), R"("a@b.c")", "unset" },
        { "studentId", R"({"studentId":"S-1"})", autoLogin(&KeloAutoLoginResponse::studentId), R"("S-1")",
            "unset" },
        { "firstTimeUser", R"({"firstTimeUser":1})", autoLogin(&KeloAutoLoginResponse::firstTimeUser), "true",
            "false" },
        { "instructorRemote", R"({"instructorRemote":"0A0B0C01"})",
            autoLogin(&KeloAutoLoginResponse::instructorRemote), R"("0A0B0C01")", "unset" },
        { "clickerId", R"({"clickerId":"1A2B3C4D"})", autoLogin(&KeloAutoLoginResponse::clickerId),
            R"("1A2B3C4D")", "unset" },
        { "impersonating", R"({"impersonating":true})", autoLogin(&KeloAutoLoginResponse::impersonating),
            "true", "false" },
        { "impersonationExpirationDate", R"({"impersonationExpirationDate":1999})",
            autoLogin(&KeloAutoLoginResponse::impersonationExpirationDate), "1", "unset" },
    });

    const auto profile = [](auto getter) { return probe(&KeloProfileV2::profileFromDictionary, getter); };
    // dateAdded is cut down in the same way, 1999 to 1, but its default is 0 rather than unset.
    // The dates inside registeredClickers are not divided: 1500 stays 1500. Code that compares the
    // two has to convert one of them first.
    checkRows({
        { "userid", R"({"userid":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", profile(&KeloProfileV2::userid),
            kIdText, "unset" },
        { "dateAdded", R"({"dateAdded":1999})", profile(&KeloProfileV2::dateAdded), "1", "0" },
        // Unlike the maker's "", an absent name is no name at all; only the institution name falls back to
        // "".
        { "firstName", R"({"firstName":"Ada"})", profile(&KeloProfileV2::firstName), R"("Ada")", "unset" },
        { "lastName", R"({"lastName":"L"})", profile(&KeloProfileV2::lastName), R"("L")", "unset" },
        { "email", R"({"email":"a@b.c"})", profile(&KeloProfileV2::email), R"("a@b.c")", "unset" },
        { "institutionName", R"({"institutionName":"Uni"})", profile(&KeloProfileV2::institutionName),
            R"("Uni")", R"("")" },
        // The institution id stays the text that the service sent, valid identifier or not.
        { "institutionId", R"({"institutionId":"inst-1"})", profile(&KeloProfileV2::institutionId),
            R"("inst-1")", "unset" },
        { "studentId", R"({"studentId":"S-1"})", profile(&KeloProfileV2::studentId), R"("S-1")", "unset" },
        { "instructorRemote", R"({"instructorRemote":"0A0B0C01"})", profile(&KeloProfileV2::instructorRemote),
            R"("0A0B0C01")", "unset" },
        { "seckey", R"({"seckey":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})", profile(&KeloProfileV2::seckey),
            kIdText, "unset" },
        { "courseCount", R"({"courseCount":4})", profile(&KeloProfileV2::courseCount), "4", "0" },
        { "registeredClickers",
            R"({"registeredClickers":[{"clickerId":"1A2B3C4D","dateRegistered":1500},{}]})",
            profile(clickers), "1A2B3C4D@1500,@0", "" },
    });

    checkRows({
        { "resultsWarningMessageHidden", R"({"resultsWarningMessageHidden":true})",
            probe(&KeloAllUserSettingsV1::allUserSettingsFromDictionary,
                &KeloAllUserSettingsV1::resultsWarningMessageHidden),
            "true", "false" },
    });

    const auto update = [](auto getter) { return probe(construct<KeloUpdateCheckResponseV2>, getter); };
    // versionCompare is signed, and -1 has to keep its sign. A missing key reads as 0, the same as
    // a 0 that was sent.
    checkRows({
        { "platform", R"({"platform":"mac"})", update(&KeloUpdateCheckResponseV2::platform), R"("mac")",
            "unset" },
        { "version", R"({"version":"2.1.0"})", update(&KeloUpdateCheckResponseV2::version), R"("2.1.0")",
            "unset" },
        { "versionCompare", R"({"versionCompare":-1})", update(&KeloUpdateCheckResponseV2::versionCompare),
            "-1", "0" },
        { "optional", R"({"optional":true})", update(&KeloUpdateCheckResponseV2::optional), "true", "false" },
        { "notesURL", R"({"notesURL":"https://n"})", update(&KeloUpdateCheckResponseV2::notesURL),
            R"("https://n")", "unset" },
        { "downloadURL", R"({"downloadURL":"https://d"})", update(&KeloUpdateCheckResponseV2::downloadURL),
            R"("https://d")", "unset" },
        { "directDownloadURL", R"({"directDownloadURL":"https://dd"})",
            update(&KeloUpdateCheckResponseV2::directDownloadURL), R"("https://dd")", "unset" },
        { "directDownloadSHA256", R"({"directDownloadSHA256":"ab12"})",
            update(&KeloUpdateCheckResponseV2::directDownloadSHA256), R"("ab12")", "unset" },
        { "keloWinLauncherURL", R"({"keloWinLauncherURL":"https://w"})",
            update(&KeloUpdateCheckResponseV2::keloWinLauncherURL), R"("https://w")", "unset" },
        { "keloWinLauncherHash", R"({"keloWinLauncherHash":"abc"})",
            update(&KeloUpdateCheckResponseV2::keloWinLauncherHash), R"("abc")", "unset" },
    });

    const auto download = [](auto getter) { return probe(construct<KeloProgressDownload>, getter); };
    // Two getters are named differently from their keys: fileDescription reads "description", and
    // defaultFileName reads "defaultFilename" with a small n. Keys are case-sensitive, which the
    // last row pins down: the spelling with a capital N is ignored and the field stays unset.
    checkRows({
        { "format", R"({"format":"CSV"})", download(&KeloProgressDownload::format), R"("CSV")", "unset" },
        { "extension", R"({"extension":"csv"})", download(&KeloProgressDownload::extension), R"("csv")",
            "unset" },
        { "description", R"({"description":"Spreadsheet"})", download(&KeloProgressDownload::fileDescription),
            R"("Spreadsheet")", "unset" },
        { "category", R"({"category":"session"})", download(&KeloProgressDownload::category), R"("session")",
            "unset" },
        { "defaultFilename", R"({"defaultFilename":"results"})",
            download(&KeloProgressDownload::defaultFileName), R"("results")", "unset" },
        { "defaultFileName is not the key", R"({"defaultFileName":"results"})",
            download(&KeloProgressDownload::defaultFileName), "unset", "unset" },
    });
}

// A record made without a dictionary need not hold the same defaults as one read from an empty
// dictionary; the profile's names show the difference.
TEST(AccountRecords, MakersAndNoDictionaryLeaveFieldsAsTheTablesSay)
{
    // The maker fills the six texts with empty strings, each shown as a pair of quotes, hence
    // twelve quotes in a row. Reading a dictionary without these keys leaves all of them but
    // institutionName unset.
    const KeloProfileV2Ptr profile = KeloProfileV2::profile();
    EXPECT_EQ(show(profile->firstName()) + show(profile->lastName()) + show(profile->email())
            + show(profile->institutionName()) + show(profile->studentId())
            + show(profile->instructorRemote()),
        R"("""""""""""")");
    EXPECT_EQ(show(profile->registeredClickers()), "[0]");

    // A default-constructed reply matches one read from a dictionary without these keys: all three
    // values are unset, the date included.
    const KeloAutoLoginResponse autoLogin;
    EXPECT_EQ(show(autoLogin.userid()) + show(autoLogin.firstName())
            + show(autoLogin.impersonationExpirationDate()),
        "unsetunsetunset");
    EXPECT_FALSE(KeloAllUserSettingsV1::allUserSettings()->resultsWarningMessageHidden());
}

// The writers' output is compared as text, so the order of the keys, the case of identifiers and
// the absence of unset keys are all checked, not just the values.
TEST(AccountRecords, WritersWriteWhatIsSetAndTheAlwaysWrittenFlags)
{
    // The two ids differ only in their last digit, 3 and 4, so a writer that swapped them or wrote
    // one twice would be caught.
    const char *both
        = R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","impersonatorUserId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f4"})";
    // Identifiers go in as lower case and come out as upper case, so reading and writing again
    // does not reproduce the original text.
    EXPECT_EQ(written(LtiTokenAutoLoginResponse(parse(both)).toDictionary()),
        R"({"userId":"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3","impersonatorUserId":"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F4"})");
    // Without the impersonator (or with a malformed one) the user id goes back alone.
    EXPECT_EQ(written(LtiTokenAutoLoginResponse(parse(R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"})"))
                          .toDictionary()),
        R"({"userId":"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"})");
    EXPECT_EQ(written(LtiTokenAutoLoginResponse(
                  parse(R"({"userId":"0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3","impersonatorUserId":"x"})"))
                          .toDictionary()),
        R"({"userId":"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"})");
    EXPECT_EQ(written(LtiTokenAutoLoginResponse().toDictionary()), "{}");

    // The number and the flag have no unset state and are written even when nothing was read; the
    // optional texts are left out.
    EXPECT_EQ(written(KeloUpdateCheckResponseV2(parse("{}")).toDictionary()),
        R"({"versionCompare":0,"optional":false})");
    // The input keys are deliberately out of order here, while the output follows the writer's own
    // order. The flag goes in as 1 and comes out as true.
    EXPECT_EQ(
        written(KeloUpdateCheckResponseV2(parse(R"({"keloWinLauncherHash":"h","optional":1,"platform":"mac",
        "version":"2.1","versionCompare":1,"notesURL":"n","downloadURL":"d","directDownloadURL":"dd",
        "keloWinLauncherURL":"w"})"))
                    .toDictionary()),
        R"({"platform":"mac","version":"2.1","versionCompare":1,"optional":true,"notesURL":"n","downloadURL":"d",)"
        R"("directDownloadURL":"dd","keloWinLauncherURL":"w","keloWinLauncherHash":"h"})");

    const auto settings
        = KeloAllUserSettingsV1::allUserSettingsFromDictionary(parse(R"({"resultsWarningMessageHidden":1})"));
    EXPECT_EQ(written(KeloAllUserSettingsV1::dictionaryWithAllUserSettings(settings)),
        R"({"resultsWarningMessageHidden":true})");
    // Without settings there is no dictionary at all, rather than an empty one or one holding the
    // default false.
    EXPECT_EQ(KeloAllUserSettingsV1::dictionaryWithAllUserSettings(nullptr), nullptr);
}

TEST(AccountRecords, ACopiedExportFormatCarriesEveryField)
{
    const KeloProgressDownload original(parse(
        R"({"format":"CSV","extension":"csv","description":"Spreadsheet","category":"session","defaultFilename":"results"})"));
    // The record is first copied by its copy constructor and then by copy(), so a field lost by
    // either would show up in the comparison below.
    auto source = std::make_shared<KeloProgressDownload>(original);
    // The file name is set by hand and differs from the default "results", so a copy that mixed up
    // the two names would fail.
    source->setFileName(u"Week 1.csv"_s);
    const KeloProgressDownloadPtr copy = source->copy();
    // This compares the pointers: copy() must return a new object, or the independence check at
    // the end would mean nothing.
    ASSERT_NE(copy, source);
    EXPECT_EQ(show(copy->format()) + show(copy->extension()) + show(copy->fileDescription())
            + show(copy->category()) + show(copy->defaultFileName()) + show(copy->fileName()),
        R"("CSV""csv""Spreadsheet""session""results""Week 1.csv")");
    // Renaming the copy must leave the source as it was, so the two may not share the file name.
    copy->setFileName(u"other"_s);
    EXPECT_EQ(source->fileName(), u"Week 1.csv"_s);
}
