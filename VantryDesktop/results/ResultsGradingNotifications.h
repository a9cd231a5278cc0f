#pragma once
// What the results windows post when the instructor grades, and the keys of their user
// information; the polling session model observes them from any sender and sends the change.

inline constexpr char kToggleCorrectResponseNotification[] = "toggleCorrectResponse";
inline constexpr char kToggleResponseOtherNotification[] = "toggleResponseOther";
inline constexpr char kScoreResponseNotification[] = "scoreResponse";
inline constexpr char kScoreTargetResponseNotification[] = "scoreTargetResponse";

inline constexpr char kQuestionIndexKey[] = "questionIndex"; // integer into sortedQuestions
inline constexpr char kResponseKey[] = "response"; // answer text
inline constexpr char kScoreKey[] = "score"; // number
inline constexpr char kScoresKey[] = "scores"; // QVariantMap "Correct", "Incorrect", "Ungraded" to points

// The service never answered a grade, however often the request layer sent it: it may be stored or not
// (the polling and the quiz windows alike).
inline constexpr char kGradeNotConfirmedMessage[]
    = "The service did not confirm the grade: it may or may not have been saved. Please check your network "
      "connection and grade the question again.";
