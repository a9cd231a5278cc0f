#pragma once
// The course form's news.

// Posted by the institution list (object: the list) each time a row is picked, with the picked name
// under kScrollListInstitutionNameKey; the course form model takes the institution from it.
inline constexpr char kCreateCourseScrollListRowClickedNotification[] = "scrollListRowClicked";
inline constexpr char kScrollListInstitutionNameKey[] = "institutionName";

// Posted by the course form (object: the form, no user information) for the course window: its Create or
// Save, Cancel and "Can't find your institution?" presses.
inline constexpr char kCreateCourseCreateWasPressedNotification[] = "createCourseCreateWasPressed";
inline constexpr char kCreateCourseCancelWasPressedNotification[] = "createCourseCancelWasPressed";
inline constexpr char kCreateCourseFindCourseLinkNotification[] = "findCourseLinkPressed";
// Posted by the course form's settings toolbar (object: the form, no user information): the pane chosen.
inline constexpr char kCreateCourseToggleCourseDetailsNotification[] = "createCourseToggleCourseDetails";
inline constexpr char kCreateCourseToggleLmsSyncNotification[] = "createCourseToggleLmsSync";
inline constexpr char kCreateCourseToggleClickersOptionsNotification[] = "createCourseToggleClickersOptions";
inline constexpr char kCreateCourseTogglePollingOptionsNotification[] = "createCourseTogglePollingOptions";
inline constexpr char kToggleQuizzingTabNotification[] = "toggleQuizzingTab";
// Posted by the course form (object: the form) when it opens on a running session's course, with
// kPollingSettingsEnabledKey false: the window then disables the polling settings.
inline constexpr char kPollingSettingsControlsShouldBeEnabledNotification[]
    = "pollingSettingsControlsShouldBeEnabled";
inline constexpr char kPollingSettingsEnabledKey[] = "enabled";
