#pragma once
// What the attendees window tells a quizzing session about its participants. The attendees window
// (session/) posts it and the quizzing session model (quizzing/) observes it; neither may include
// the other, so the name lives here, below both.

// Posted by the attendees window when the attendance information of a quizzing session changed; any
// object. "attendeesCount" (qint64) replaces the session's participant count.
inline constexpr char kQuizzingParticipantsCountShouldUpdateNotification[]
    = "quizzingParticipantsCountShouldUpdateAfterAttendanceInfoDidUpdate";
inline constexpr char kQuizzingAttendeesCountKey[] = "attendeesCount";
