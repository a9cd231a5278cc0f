#pragma once
// The operations of the REST facades (FacilitatorCredentialedRestApi, FacilitatorUncredentialedRestApi), each
// with what an unknown outcome means for it. A facade sends only through OutcomeRules with one of these, so
// an operation cannot be added without a declaration: the table below must declare every enumerator, in
// order, or the build fails.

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

// Why each rule: a setting, a grade, a visibility, a start or an end written whole leaves the same state when
// written twice; a delete whose repeat finds nothing was done by the first; what creates without an id of the
// client's, or checks a password, is read back.
inline constexpr std::array<Declaration, std::size_t(RestOperation::Count)> kDeclarations { {
    { int(RestOperation::Profile), "profile", Read },
    { int(RestOperation::UpdateProfile), "update profile", IdempotentChange },
    // The old password is wrong once the first send changed it: read back by trying the new one.
    { int(RestOperation::UpdatePassword), "update password", ReadBack },
    // A fresh single-use token each time, which changes nothing the instructor made.
    { int(RestOperation::AutoLoginToken), "web-launch token", Read },
    { int(RestOperation::UserSettings), "user settings", Read },
    { int(RestOperation::UpdateUserSettings), "update user settings", IdempotentChange },
    { int(RestOperation::LmsLink), "LMS link", Read },
    // The course's grades as they stand, pushed again.
    { int(RestOperation::PushGradesToLms), "push grades to the LMS", IdempotentChange },
    { int(RestOperation::Courses), "courses", Read },
    { int(RestOperation::Course), "course", Read },
    // A new course carries the identifier the client chose; an edit writes the course whole.
    { int(RestOperation::CreateCourse), "create or edit course", KeyedChange },
    { int(RestOperation::UnarchiveCourse), "unarchive course", IdempotentChange },
    { int(RestOperation::DeleteCourse), "delete course", IdempotentChange, true },
    { int(RestOperation::Roster), "roster", Read },
    { int(RestOperation::BlockStudents), "block students", IdempotentChange },
    { int(RestOperation::UnblockStudents), "unblock students", IdempotentChange },
    { int(RestOperation::AttendanceStatus), "attendance status", Read },
    { int(RestOperation::AttendanceInfo), "attendance info", Read },
    { int(RestOperation::QuizCount), "quiz count", Read },
    { int(RestOperation::UpdateCourseScoreSettings), "update course score settings", IdempotentChange },
    { int(RestOperation::CourseScoreSettings), "course score settings", Read },
    { int(RestOperation::ExportFormats), "export formats", Read },
    // Each send prepares a file of the same sessions: a repeat leaves one more, and the one answered is
    // fetched.
    { int(RestOperation::ExportSessions), "export sessions", IdempotentChange },
    { int(RestOperation::SessionHistory), "session history", Read },
    { int(RestOperation::SessionInfo), "session info", Read },
    { int(RestOperation::EndSession), "end session", IdempotentChange },
    { int(RestOperation::DeleteSession), "delete session", IdempotentChange, true },
    { int(RestOperation::SessionResultsViewable), "session results visibility", IdempotentChange },
    { int(RestOperation::QuestionScreenshotsViewable), "question screenshot visibility", IdempotentChange },
    { int(RestOperation::UpdateSessionScoreSettings), "update session score settings", IdempotentChange },
    { int(RestOperation::SessionScoreSettings), "session score settings", Read },
    { int(RestOperation::QuestionHistory), "question history", Read },
    { int(RestOperation::DeleteQuestion), "delete question", IdempotentChange, true },
    { int(RestOperation::GradeQuestion), "grade question", IdempotentChange },
    { int(RestOperation::GradeTargetQuestion), "grade target question", IdempotentChange },
    { int(RestOperation::AddQuestionFeedback), "question feedback", IdempotentChange },
    { int(RestOperation::DownloadImage), "download image", Read },
    // The service names the new quiz: read back from the course's sessions, a new one of its name being this
    // create's.
    { int(RestOperation::CreateQuiz), "create quiz", ReadBack },
    { int(RestOperation::UpdateQuizSettings), "update quiz settings", IdempotentChange },
    // Each send adds one: read back from the quiz's questions, a new one being this add's.
    { int(RestOperation::AddQuizQuestion), "add quiz question", ReadBack },
    // A repeat that finds the question gone was preceded by the send that deleted it.
    { int(RestOperation::DeleteQuizQuestion), "delete quiz question", IdempotentChange, true },
    { int(RestOperation::QuizResultsOptions), "quiz results options", IdempotentChange },
    { int(RestOperation::StartQuiz), "start quiz", IdempotentChange },
    { int(RestOperation::EndQuiz), "end quiz", IdempotentChange },
    // A second send would find the address taken: read back by signing in.
    { int(RestOperation::CreateAccount), "create account", ReadBack },
    // Signing in leaves nothing the instructor made.
    { int(RestOperation::SignIn), "sign in", Read },
    // The look-up uses the one-time token up, and the sign-in the look-up: a repeat of either is refused, and
    // without a signed-in instructor there is nothing to read back.
    { int(RestOperation::TokenLookup), "web-launch look-up", SingleUse },
    { int(RestOperation::TokenSignIn), "web-launch sign-in", SingleUse },
    { int(RestOperation::UpdateCheck), "update check", Read },
    // At worst a second e-mail.
    { int(RestOperation::PasswordReset), "password reset", IdempotentChange },
    { int(RestOperation::Search), "search", Read },
    { int(RestOperation::Download), "download", Read },
    { int(RestOperation::PublicImage), "public image", Read },
} };
static_assert(
    OutcomeUnknown::declaresEach(kDeclarations), "every REST operation declares its rule, in order");

constexpr const Declaration &declaration(RestOperation operation)
{
    return kDeclarations[std::size_t(operation)];
}

} // namespace RestOperations
