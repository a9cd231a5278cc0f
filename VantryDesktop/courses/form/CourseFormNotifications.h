#pragma once
// The course form's news.

// Posted by the institution list (object: the list) each time a row is picked, with the picked name
// under kScrollListInstitutionNameKey; the course form model takes the institution from it.
inline constexpr char kCreateCourseScrollListRowClickedNotification[] = "scrollListRowClicked";
inline constexpr char kScrollListInstitutionNameKey[] = "institutionName";
