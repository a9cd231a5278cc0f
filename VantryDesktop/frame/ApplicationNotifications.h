#pragma once
// News of the application as a whole that the start-up side and the features both post or observe:
// named here, below both, so that no feature includes the start-up side for a name.

// Posted with {"level": window level} when a window that must stay above the floating session windows
// opens (the level to take) and closes (the level to go back to).
inline constexpr char kWindowLevelsShouldChangeNotification[] = "windowLevelsShouldChange";
// The user information key of kWindowLevelsShouldChangeNotification.
inline constexpr char kWindowLevelKey[] = "level";
