// The account-creation form's checks without a service: the instructor remote ID rule and its input
// filter, the e-mail pattern, and the order of the form's checks, of which only the first failure shows.
#include "account/TWCreateAccountViewModel.h"
#include "account/TWInstructorRemoteFormatter.h"
#include "frame/TWDependencyResolver.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// For A1B2C3D0 the sum runs A1 xor B2 = 13, then 13 xor C3 = D0, which is the last byte. For
// 12345670 it is 12 xor 34 = 26, then 26 xor 56 = 70.
TEST(InstructorRemoteIdTest, TheFourthByteIsTheExclusiveOrOfTheFirstThree)
{
    // A null and an empty string both pass, because the ID is optional. Anything else needs
    // exactly eight digits: seven and nine fail whatever their values, and A1B2C3D1 fails by one
    // bit in the check byte.
    const std::pair<QString, bool> vectors[] = {
        { QString(), true },
        { u""_s, true },
        { u"00000000"_s, true },
        { u"FFFFFFFF"_s, true },
        { u"A1B2C3D0"_s, true },
        { u"a1b2c3d0"_s, true },
        { u"12345670"_s, true },
        { u"A1B2C3D1"_s, false },
        { u"A"_s, false },
        { u"A1B2C3D"_s, false },
        { u"A1B2C3D00"_s, false },
    };
    for (const auto &[id, valid] : vectors)
        EXPECT_EQ(TWInstructorRemoteFormatter::isValidInstructorRemoteId(id), valid) << qPrintable(id);
}

TEST(InstructorRemoteIdTest, TheFilterLetsOnlyHexadecimalDigitsInUpToItsLength)
{
    const TWInstructorRemoteFormatter formatter(8);
    // The filter judges characters and length but not the check byte, since it sees unfinished
    // input. ABCDEF98 is let in although AB xor CD xor EF is 89. The last rows are characters that
    // a general Unicode digit test, or a check made after upper-casing, would wrongly let through.
    const std::pair<QString, bool> edits[] = {
        { u""_s, true }, { u"f"_s, true }, { u"0123abcd"_s, true }, { u"ABCDEF98"_s, true },
        { u"g"_s, false }, { u"12 34"_s, false }, { u"12-34"_s, false }, { u" 1234"_s, false },
        { u"123456789"_s, false }, { u"12é4"_s, false }, { u"１２"_s, false }, // full-width digits
        { u"ﬀ"_s, false }, { u"12ﬀ"_s, false }, // a ligature that upper-cases to "FF"
    };
    for (const auto &[text, accepted] : edits) {
        QString input = text;
        // validate() takes the text and the position by reference and could change them, so it
        // gets a copy that is compared with the original afterwards.
        int pos = 0;
        EXPECT_EQ(formatter.isPartialStringValid(text), accepted) << qPrintable(text);
        // Anything but Acceptable counts as refused here, so Intermediate would fail for the
        // accepted rows. Both entry points must give the same verdict.
        EXPECT_EQ(formatter.validate(input, pos) == QValidator::Acceptable, accepted) << qPrintable(text);
        EXPECT_EQ(input, text) << "the filter never rewrites the text";
    }
}

TEST(CreateAccountFormTest, TheEmailMustMatchTheWholePatternInAnyCase)
{
    // The accepted forms include a quoted local part and an address literal in brackets, which a
    // simpler pattern would refuse.
    for (const QString &good : { u"ada@kelo.local"_s, u"Ada.Lovelace@Example.COM"_s, u"a+b@x.io"_s,
             u"\"quoted\"@kelo.local"_s, u"x@[10.0.0.1]"_s })
        EXPECT_TRUE(TWCreateAccountViewModel::isEmailValid(good)) << qPrintable(good);
    // The last two kinds guard the edges of the match: a domain label may not begin with a hyphen,
    // and a line break followed by a second address must not pass just because one line matches on
    // its own.
    for (const QString &bad : { u"ada"_s, u"ada@"_s, u"@kelo.local"_s, u"ada@kelo"_s, u"ada@kelo.local "_s,
             u"a b@kelo.local"_s, u"ada@-kelo.local"_s, u"ada@kelo.local\nx@y.z"_s })
        EXPECT_FALSE(TWCreateAccountViewModel::isEmailValid(bad)) << qPrintable(bad);
}

namespace {

using Field = TWCreateAccountViewModel::Field;

// The defaults make a form that passes every check, so a test changes just the fields it wants to
// fail. The text in the institution field and the picked institution are separate values, which
// lets a case have one without the other. The remote ID starts out null, which counts as valid.
struct Form {
    QString institutionInField = u"University of Bergen"_s;
    QString institution = u"University of Bergen"_s;
    QString firstName = u"Grace"_s;
    QString lastName = u"Hopper"_s;
    QString email = u"grace@kelo.local"_s;
    QString password = u"compiler"_s;
    QString confirmPassword = u"compiler"_s;
    QString remoteId;

    void fill(TWCreateAccountViewModel &model) const
    {
        // No institutions are listed in these models, so there is nothing for the typed text to
        // pick from, and the picked name is set by hand next to it.
        model.setInstitutionInField(institutionInField);
        model.setInstitution(institution);
        model.setFirstName(firstName);
        model.setLastName(lastName);
        model.setEmail(email);
        model.setPassword(password);
        model.setConfirmPassword(confirmPassword);
        model.setInstructorRemoteId(remoteId);
    }
};

} // namespace

TEST(CreateAccountFormTest, TheChecksRunInOrderAndOnlyTheFirstFailureShows)
{
    // A null message means that the form must pass, and field is then None.
    struct Case {
        const char *name;
        std::function<void(Form &)> change;
        Field field;
        const char *message;
    };
    // Several failing cases also spoil a field that is checked later, so checks run in the wrong
    // order would report the other field. An emptied password also differs from its confirmation,
    // yet must be reported as missing. Seven and eight characters mark the two sides of the length
    // limit.
    const Case cases[] = {
        { "complete", [](Form &) {}, Field::None, nullptr },
        { "remote id given", [](Form &f) { f.remoteId = u"A1B2C3D0"_s; }, Field::None, nullptr },
        { "no institution",
            [](Form &f) {
                // The picked institution stays set, so the empty text alone has to cause the
                // failure.
                f.institutionInField.clear();
                f.firstName.clear();
            },
            Field::Institution, kInstitutionRequiredMessage },
        { "institution typed, not picked",
            [](Form &f) {
                f.institutionInField = u"University of Nowhere"_s;
                // Text without a picked institution gets a message of its own, different from the
                // one for an empty field.
                f.institution.clear();
                f.password = u"short"_s;
            },
            Field::Institution, kNewInstitutionMessage },
        { "no first name",
            [](Form &f) {
                f.firstName.clear();
                f.lastName.clear();
            },
            Field::FirstName, kFirstNameRequiredMessage },
        { "no last name",
            [](Form &f) {
                f.lastName.clear();
                f.email.clear();
            },
            Field::LastName, kLastNameRequiredMessage },
        { "no email", [](Form &f) { f.email.clear(); }, Field::Email, kEmailRequiredMessage },
        { "invalid email and short password",
            [](Form &f) {
                f.email = u"grace@"_s;
                // Both passwords change together, so that the length is what is wrong with them
                // and not a mismatch.
                f.password = f.confirmPassword = u"short"_s;
            },
            Field::Email, kInvalidEmailMessage },
        { "no password", [](Form &f) { f.password.clear(); }, Field::Password, kPasswordRequiredMessage },
        { "seven characters", [](Form &f) { f.password = f.confirmPassword = u"1234567"_s; }, Field::Password,
            kPasswordTooShortMessage },
        { "eight characters", [](Form &f) { f.password = f.confirmPassword = u"12345678"_s; }, Field::None,
            nullptr },
        { "passwords differ",
            [](Form &f) {
                f.confirmPassword = u"compilers"_s;
                f.remoteId = u"123"_s;
            },
            Field::ConfirmPassword, kPasswordsDoNotMatchMessage },
        { "remote id off by one", [](Form &f) { f.remoteId = u"A1B2C3D1"_s; }, Field::RemoteId,
            kNotAValidRemoteIdMessage },
    };
    // The resolver is never initialised with a server: validation needs no service.
    TWDependencyResolver resolver;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new model, because a model that already shows an error reports
        // nothing new when it is validated again.
        TWCreateAccountViewModel model(resolver);
        Form form;
        c.change(form);
        form.fill(model);
        model.validate();
        EXPECT_EQ(model.isError(), c.message != nullptr);
        EXPECT_EQ(model.errorField(), c.field);
        if (c.message != nullptr) {
            EXPECT_EQ(model.errorMessage(), QString::fromUtf8(c.message));
        }
    }
}

TEST(CreateAccountFormTest, FixingTheReportedFieldShowsTheNextFailureAndCreateWaitsForTheTerms)
{
    TWDependencyResolver resolver;
    TWCreateAccountViewModel model(resolver);
    Form form;
    form.email = u"grace@"_s;
    form.password = form.confirmPassword = u"short"_s;
    form.fill(model);
    // Asks for the state to be worked out anew, so the check below does not merely read an initial
    // value.
    model.updateCreateButtonEnabledState();
    EXPECT_FALSE(model.isCreateButtonEnabled()) << "the terms are not agreed";
    // The setter refreshes the button by itself. Create becomes available although the e-mail is
    // invalid and the password too short: the form is judged when validate() runs, not while it is
    // being filled in.
    model.setIAgreeCheckboxState(true);
    EXPECT_TRUE(model.isCreateButtonEnabled());

    model.validate();
    EXPECT_EQ(model.errorField(), Field::Email);
    model.updateCreateButtonEnabledState();
    EXPECT_FALSE(model.isCreateButtonEnabled()) << "an error disables Create until the next edit";
    // A second run while the message shows reports nothing new.
    model.setEmail(u"grace@kelo.local"_s);
    // The e-mail is correct by now, but the old error has not been cleared, so it stays.
    // clearError() has to come before the next validate() for the next failure to show.
    model.validate();
    EXPECT_EQ(model.errorField(), Field::Email);

    model.clearError();
    model.updateCreateButtonEnabledState();
    EXPECT_TRUE(model.isCreateButtonEnabled());
    model.validate();
    // "short" has five characters, below the minimum of eight. It was wrong from the start but
    // hidden behind the e-mail.
    EXPECT_EQ(model.errorField(), Field::Password);
    EXPECT_EQ(model.errorMessage(), QString::fromUtf8(kPasswordTooShortMessage));
}

TEST(CreateAccountFormTest, APickedNameTakesTheIdOfTheLastListedInstitutionOfThatName)
{
    TWDependencyResolver resolver;
    TWCreateAccountViewModel model(resolver);
    // Two entries share a name with different ids, and one has no name at all.
    model.setInstitutions(JsonList::create({
        JsonDict::create({ { u"name"_s, u"Bergen"_s }, { u"id"_s, u"1"_s } }),
        JsonDict::create({ { u"id"_s, u"no name"_s } }),
        JsonDict::create({ { u"name"_s, u"Bergen"_s }, { u"id"_s, u"2"_s } }),
        JsonDict::create({ { u"name"_s, u"Oslo"_s }, { u"id"_s, u"3"_s } }),
    }));
    // The nameless entry is left out, while the duplicate name stays listed twice: four entries
    // give three completions.
    EXPECT_EQ(model.autoCompletions(), QStringList({ u"Bergen"_s, u"Bergen"_s, u"Oslo"_s }));
    model.setInstitutionInField(u"Bergen"_s);
    EXPECT_EQ(model.institutionId(), u"2"_s);
    // This is a prefix of a listed name, but only a full name selects an id.
    model.setInstitutionInField(u"Berg"_s);
    EXPECT_EQ(model.institutionId(), u"2"_s) << "a text that names none keeps the id";
}
