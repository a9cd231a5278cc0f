#pragma once
// Clickers answer at most 99 questions: the create form, the settings sheet and the answers window's add
// button warn before a quiz with a base station attached grows past that.

#include <cstdint>

inline constexpr int64_t kClickerQuestionLimit = 99;
inline constexpr char kQuizLengthNotSupportedMessage[]
    = "Quiz length not supported for students with clickers";
// Said when a quiz is created.
inline constexpr char kQuizLengthNotSupportedInformative[]
    = "This quiz has %li questions. Students using clickers are limited to 99 questions. Would you like to "
      "start the session anyway?";
// Said when a running or past quiz grows.
inline constexpr char kQuizLengthWillNotBeSupportedInformative[]
    = "Students using clickers are limited to 99 questions. Your quiz will have %li questions. Would you "
      "like "
      "to proceed anyway?";
