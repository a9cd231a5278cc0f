#pragma once
// Keys of the course dictionary that the service's course record does not export a name for. The
// dashboard builds the dictionary and the course form reads and writes it, so both take them from here.

inline constexpr char kCourseQdrGatewayDataKey[] = "qdrGatewayData";
inline constexpr char kCourseScoreSettingsKey[] = "scoreSettings";
inline constexpr char kCourseQuizSettingsKey[] = "quizSettings";
