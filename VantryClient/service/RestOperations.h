#pragma once
// The operations of the REST facades (FacilitatorCredentialedRestApi, FacilitatorUncredentialedRestApi), each
// with what an unknown outcome means for it and what it writes on the service. A facade sends only through
// OutcomeRules with one of these, so an operation cannot be added without a declaration: the table below must
// declare every enumerator, in order, or the build fails.

#include "core/OutcomeUnknown.h"

#include <array>

enum class RestOperation : int {
    // Signed
    Profile,
    UpdateProfile,
    UpdatePassword,
    AutoLoginToken,
    UserSettings,
    UpdateUserSettings,
    LmsLink,
    PushGradesToLms,
    Courses,
    Course,
    CreateCourse,
    UnarchiveCourse,
    DeleteCourse,
    Roster,
    BlockStudents,
    UnblockStudents,
    AttendanceStatus,
    AttendanceInfo,
    QuizCount,
    UpdateCourseScoreSettings,
    CourseScoreSettings,
    ExportFormats,
    ExportSessions,
    SessionHistory,
    SessionInfo,
    EndSession,
    DeleteSession,
    SessionResultsViewable,
    QuestionScreenshotsViewable,
    UpdateSessionScoreSettings,
    SessionScoreSettings,
    QuestionHistory,
    DeleteQuestion,
    GradeQuestion,
    GradeTargetQuestion,
    AddQuestionFeedback,
    DownloadImage,
    CreateQuiz,
    UpdateQuizSettings,
    AddQuizQuestion,
    DeleteQuizQuestion,
    QuizResultsOptions,
    StartQuiz,
    EndQuiz,
    // Unsigned
    CreateAccount,
    SignIn,
    TokenLookup,
    TokenSignIn,
    UpdateCheck,
    PasswordReset,
    Search,
    Download,
    PublicImage,
    Count
};

namespace RestOperations {

using OutcomeUnknown::Declaration;
using enum OutcomeUnknown::Rule;

// What an operation writes on the service: the things it writes, named by what they are and not by the
// address it goes to, as patterns of the names its call gives ("course/{course}/record"; a name given as a
// list,
// "{student}", gives one thing per entry). Two changes write the same thing when a name of one equals a name
// of the other or begins with it followed by "/" ("course/<id>" contains "course/<id>/record"). How the
// request layer orders the changes of one thing (OutcomeRules):
// - whole: each thing written whole, in this form; a newer change of the same form that writes every thing an
//   older one wrote, and does each action it does, may take over from it;
// - part: a part of each thing (adds to it, deletes it, changes some of it): ordered after every older change
//   of its things and before every newer one, never taken over;
// - own: nothing another change writes (a new account, an e-mail sent): ordered with none;
// - reads: nothing at all (every Read, and only they).
struct Writing {
    enum class Kind { Nothing, Own, Part, Whole };
    static constexpr std::size_t kMostThings = 3;

    Kind kind = Kind::Nothing;
    const char *form = nullptr;
    std::array<const char *, kMostThings> things {};
    // What the change may do beyond the state it writes, when its call says it does (re-scoring the points
    // set by hand): a newer change that does not do it cannot take over from one that does.
    const char *action = nullptr;
    // What the change reads as the service holds it when it takes the change, written by others: it is sent
    // after every older unsettled change of it, while newer changes of it do not wait for this one (it
    // writes none of it).
    const char *after = nullptr;

    constexpr Writing doing(const char *what) const
    {
        Writing writing = *this;
        writing.action = what;
        return writing;
    }
    constexpr Writing sentAfter(const char *thing) const
    {
        Writing writing = *this;
        writing.after = thing;
        return writing;
    }
};

constexpr Writing reads()
{
    return {};
}
constexpr Writing own()
{
    return { Writing::Kind::Own };
}
constexpr Writing part(const char *thing, const char *second = nullptr)
{
    return { Writing::Kind::Part, nullptr, { thing, second } };
}
constexpr Writing whole(
    const char *form, const char *thing, const char *second = nullptr, const char *third = nullptr)
{
    return { Writing::Kind::Whole, form, { thing, second, third } };
}

// The points of a session's questions: its score settings re-score each question whose points are at the
// defaults, so a grade of one of them sent again must not land after a newer save of the settings, nor a save
// after a newer grade. A grade names its question's points under its session ("session/<id>/points/<id>"),
// a part of what the save writes; the grades of other sessions and courses are no part of it.
inline constexpr char kSessionPoints[] = "session/{session}/points";

// Every question, its grade and points among what it holds: what a push of the grades to the LMS is sent
// after.
inline constexpr char kEveryQuestion[] = "question";

// What a file of sessions exported from the service holds of what the changes write, as the same patterns:
// each session's record (its state, results visibility and quiz settings), its questions with their grades,
// points and feedback, and the scores its score settings and the course's give. The export waits for every
// change that writes any of it (OutcomeRules::changesWriting).
inline constexpr std::array<const char *, 8> kSessionsFileHolds { "session/{session}/state",
    "session/{session}/results-visibility", "session/{session}/quiz-settings", "session/{session}/questions",
    "session/{session}/score-settings", "session/{session}/points", "question/{question}",
    "course/{course}/score-settings" };

// One operation: its rule after an unknown outcome, and what it writes.
struct Operation {
    Declaration declaration;
    Writing writes;
};

// Why each rule: a setting, a grade, a visibility, a start or an end written whole leaves the same state when
// written twice; a delete whose repeat finds nothing was done by the first; what creates without an id of the
// client's, or checks a password, is read back.
//
// What each writes: the profile's fields given, each whole; the password in part (a change of it checks the
// old one); a course's record whole by an edit (a new course's id is the client's own), in part by an
// unarchive, and the whole course by its delete; each student's blocked state whole, alike by a block and an
// unblock, so that the later of the two is what the service keeps; a session's state (started and ended by
// the quiz's start and end and by the session's end), each in its own form, so that none takes another over;
// the session's results visibility, which the quiz's results options write in another form; a question's
// grade, which a target grading writes in another form, with the question's points in its session, which the
// session's score settings re-score; and each question's own feedback.
inline constexpr std::array<Operation, std::size_t(RestOperation::Count)> kOperations { {
    { { int(RestOperation::Profile), "profile", Read }, reads() },
    { { int(RestOperation::UpdateProfile), "update profile", IdempotentChange },
        whole("profile", "profile/{field}") },
    // The old password is wrong once the first send changed it: read back by trying the new one.
    { { int(RestOperation::UpdatePassword), "update password", ReadBack }, part("account/password") },
    // A fresh single-use token each time, which changes nothing the instructor made.
    { { int(RestOperation::AutoLoginToken), "web-launch token", Read }, reads() },
    { { int(RestOperation::UserSettings), "user settings", Read }, reads() },
    { { int(RestOperation::UpdateUserSettings), "update user settings", IdempotentChange },
        whole("user settings", "user-settings") },
    { { int(RestOperation::LmsLink), "LMS link", Read }, reads() },
    // The course's grades as the service holds them when it takes the push, pushed again: it writes the LMS's
    // copy of them, nothing the instructor's other changes write, so a newer grade never waits for it. It
    // goes after every older grade still unsettled, else the LMS gets a grade as it was before the
    // instructor's change: of every course, since a grade does not know its course; each is let go after its
    // tries, so the push waits a bounded time.
    { { int(RestOperation::PushGradesToLms), "push grades to the LMS", IdempotentChange },
        whole("grades in the LMS", "course/{course}/lms-grades").sentAfter(kEveryQuestion) },
    { { int(RestOperation::Courses), "courses", Read }, reads() },
    { { int(RestOperation::Course), "course", Read }, reads() },
    // A new course carries the identifier the client chose; an edit writes the course whole.
    { { int(RestOperation::CreateCourse), "create or edit course", KeyedChange },
        whole("course record", "course/{course}/record") },
    { { int(RestOperation::UnarchiveCourse), "unarchive course", IdempotentChange },
        part("course/{course}/record") },
    { { int(RestOperation::DeleteCourse), "delete course", IdempotentChange, true },
        part("course/{course}") },
    { { int(RestOperation::Roster), "roster", Read }, reads() },
    { { int(RestOperation::BlockStudents), "block students", IdempotentChange },
        whole("blocked state", "course/{course}/student/{student}/blocked") },
    { { int(RestOperation::UnblockStudents), "unblock students", IdempotentChange },
        whole("blocked state", "course/{course}/student/{student}/blocked") },
    { { int(RestOperation::AttendanceStatus), "attendance status", Read }, reads() },
    { { int(RestOperation::AttendanceInfo), "attendance info", Read }, reads() },
    { { int(RestOperation::QuizCount), "quiz count", Read }, reads() },
    { { int(RestOperation::UpdateCourseScoreSettings), "update course score settings", IdempotentChange },
        whole("course score settings", "course/{course}/score-settings") },
    { { int(RestOperation::CourseScoreSettings), "course score settings", Read }, reads() },
    { { int(RestOperation::ExportFormats), "export formats", Read }, reads() },
    // Each send prepares a file of the same sessions: a repeat leaves one more, and the one answered is
    // fetched.
    { { int(RestOperation::ExportSessions), "export sessions", IdempotentChange }, own() },
    { { int(RestOperation::SessionHistory), "session history", Read }, reads() },
    { { int(RestOperation::SessionInfo), "session info", Read }, reads() },
    { { int(RestOperation::EndSession), "end session", IdempotentChange },
        whole("end session", "session/{session}/state") },
    { { int(RestOperation::DeleteSession), "delete session", IdempotentChange, true },
        part("session/{session}") },
    { { int(RestOperation::SessionResultsViewable), "session results visibility", IdempotentChange },
        whole("results visibility", "session/{session}/results-visibility") },
    { { int(RestOperation::QuestionScreenshotsViewable), "question screenshot visibility", IdempotentChange },
        whole("screenshot visibility", "session/{session}/screenshot-visibility") },
    { { int(RestOperation::UpdateSessionScoreSettings), "update session score settings", IdempotentChange },
        whole("session score settings", "session/{session}/score-settings", kSessionPoints)
            .doing("re-score the points set by hand") },
    { { int(RestOperation::SessionScoreSettings), "session score settings", Read }, reads() },
    { { int(RestOperation::QuestionHistory), "question history", Read }, reads() },
    { { int(RestOperation::DeleteQuestion), "delete question", IdempotentChange, true },
        part("question/{question}") },
    { { int(RestOperation::GradeQuestion), "grade question", IdempotentChange },
        whole("grade", "question/{question}/grade", "session/{session}/points/{question}") },
    { { int(RestOperation::GradeTargetQuestion), "grade target question", IdempotentChange },
        whole("target grade", "question/{question}/grade", "session/{session}/points/{question}") },
    { { int(RestOperation::AddQuestionFeedback), "question feedback", IdempotentChange },
        whole("feedback", "question/{question}/feedback") },
    { { int(RestOperation::DownloadImage), "download image", Read }, reads() },
    // The service names the new quiz: read back from the course's sessions, a new one of its name being this
    // create's.
    { { int(RestOperation::CreateQuiz), "create quiz", ReadBack }, part("course/{course}/quizzes") },
    // The number of questions goes with the settings.
    { { int(RestOperation::UpdateQuizSettings), "update quiz settings", IdempotentChange },
        whole("quiz settings", "session/{session}/quiz-settings", "session/{session}/questions") },
    // Each send adds one: read back from the quiz's questions, a new one being this add's.
    { { int(RestOperation::AddQuizQuestion), "add quiz question", ReadBack },
        part("session/{session}/questions") },
    // A repeat that finds the question gone was preceded by the send that deleted it. The question goes, and
    // with it its grade and feedback: ordered after every change of them.
    { { int(RestOperation::DeleteQuizQuestion), "delete quiz question", IdempotentChange, true },
        part("session/{session}/questions", "question/{question}") },
    { { int(RestOperation::QuizResultsOptions), "quiz results options", IdempotentChange },
        whole("quiz results options", "session/{session}/results-visibility") },
    // The quiz starts with its settings and questions as the instructor last left them.
    { { int(RestOperation::StartQuiz), "start quiz", IdempotentChange },
        whole("start quiz", "session/{session}/state", "session/{session}/quiz-settings",
            "session/{session}/questions") },
    { { int(RestOperation::EndQuiz), "end quiz", IdempotentChange },
        whole("end quiz", "session/{session}/state") },
    // A second send would find the address taken: read back by signing in.
    { { int(RestOperation::CreateAccount), "create account", ReadBack }, own() },
    // Signing in leaves nothing the instructor made.
    { { int(RestOperation::SignIn), "sign in", Read }, reads() },
    // The look-up uses the one-time token up, and the sign-in the look-up: a repeat of either is refused, and
    // without a signed-in instructor there is nothing to read back.
    { { int(RestOperation::TokenLookup), "web-launch look-up", SingleUse }, own() },
    { { int(RestOperation::TokenSignIn), "web-launch sign-in", SingleUse }, own() },
    { { int(RestOperation::UpdateCheck), "update check", Read }, reads() },
    // At worst a second e-mail.
    { { int(RestOperation::PasswordReset), "password reset", IdempotentChange }, own() },
    { { int(RestOperation::Search), "search", Read }, reads() },
    { { int(RestOperation::Download), "download", Read }, reads() },
    { { int(RestOperation::PublicImage), "public image", Read }, reads() },
} };

constexpr std::array<Declaration, std::size_t(RestOperation::Count)> declarationsOf(
    const std::array<Operation, std::size_t(RestOperation::Count)> &operations)
{
    std::array<Declaration, std::size_t(RestOperation::Count)> declarations {};
    for (std::size_t i = 0; i < operations.size(); ++i)
        declarations[i] = operations[i].declaration;
    return declarations;
}
inline constexpr std::array<Declaration, std::size_t(RestOperation::Count)> kDeclarations
    = declarationsOf(kOperations);
static_assert(
    OutcomeUnknown::declaresEach(kDeclarations), "every REST operation declares its rule, in order");

// Whether each operation declares what it writes as its rule asks: a read nothing, a change something (a
// whole one in a form), with at least one thing for a part or a whole.
constexpr bool writesAsDeclared(const std::array<Operation, std::size_t(RestOperation::Count)> &operations)
{
    for (const Operation &operation : operations) {
        const Writing &writes = operation.writes;
        const bool read = operation.declaration.rule == Read;
        if (read != (writes.kind == Writing::Kind::Nothing))
            return false;
        const bool named = writes.kind == Writing::Kind::Part || writes.kind == Writing::Kind::Whole;
        if (named && writes.things[0] == nullptr)
            return false;
        if ((writes.kind == Writing::Kind::Whole) != (writes.form != nullptr))
            return false;
    }
    return true;
}
static_assert(writesAsDeclared(kOperations), "every REST change declares what it writes, and no read does");

constexpr const Declaration &declaration(RestOperation operation)
{
    return kDeclarations[std::size_t(operation)];
}

constexpr const Writing &writing(RestOperation operation)
{
    return kOperations[std::size_t(operation)].writes;
}

// Whether the operation's answer must carry a body: its caller reads a record out of it (every read; a change
// whose caller takes what the service made or found from its answer, a new session's identifier, a token, the
// credentials of a sign-in, the roster's or session's state after it). A 2xx that arrives empty is then no
// answer: unknown for a change, an error for a read, whatever its framing. For any other operation an empty
// 2xx is the service's word (a whole empty answer looks the same as one whose chunks Qt misread). A JSON body
// that arrives and does not parse is no answer for any operation.
constexpr bool answerCarriesBody(RestOperation operation)
{
    if (declaration(operation).rule == Read)
        return true;
    switch (operation) {
    case RestOperation::BlockStudents:
    case RestOperation::UnblockStudents:
    case RestOperation::GradeTargetQuestion:
    case RestOperation::CreateQuiz:
    case RestOperation::UpdateQuizSettings:
    case RestOperation::AddQuizQuestion:
    case RestOperation::DeleteQuizQuestion:
    case RestOperation::CreateAccount:
    case RestOperation::TokenLookup:
    case RestOperation::TokenSignIn:
        return true;
    default:
        return false;
    }
}

} // namespace RestOperations
