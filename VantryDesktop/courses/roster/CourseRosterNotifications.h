#pragma once
// The news of the course roster: the model's to its view, the view's to the dashboard, and the roster reload
// that the dashboard's Roster button asks for too.

// The model's, after every roster setup: the view redraws its tabs, then sorts by name.
inline constexpr char kUpdateTabViewDisplayNotification[] = "updateTabViewDisplay";
inline constexpr char kSortNameColumnNotification[] = "sortNameColumn";
// Shows the roster and loads it again from the service: posted by the dashboard's Roster button and by the
// roster model after a block or unblock went through.
inline constexpr char kCourseToolbarRosterButtonPressedNotification[] = "courseToolbarRosterButtonPressed";
// The view's, when a row's conflict icon was pressed; the dashboard opens the clicker conflict window.
inline constexpr char kCourseRosterConflictWasPressedNotification[] = "courseRosterConflictWasPressed";
// Its user information: the row's index in the model's participants.
inline constexpr char kRowIndexKey[] = "rowIndex";
