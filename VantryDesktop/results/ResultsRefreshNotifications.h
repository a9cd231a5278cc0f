#pragma once
// The notifications that move and refresh every results window, whoever posts them: the session
// model when a question starts, changes or goes, the results windows collection, and the view models
// themselves for the question strip's selection. Observed from any sender.

// Every results view model recomputes its properties and refreshes its response views.
inline constexpr char kUpdateResultsViewModelPropertyBindingsNotification[]
    = "updateResultsViewModelPropertyBindings";
// Its user information when only new answers to some questions are the news: those questions
// (QList<KeloQuestionV5Ptr>). A window that shows another question keeps its response views as
// they are and recomputes only its properties.
inline constexpr char kUpdatedQuestionsKey[] = "updatedQuestions";
// A question started: every results window moves to the newest question. The poll window posts it
// with the question ("question"); the session model posts it again, without one, once it holds it.
inline constexpr char kOnPollingStartedNotification[] = "onPollingStarted";
// The question strips select the question their view model now shows.
inline constexpr char kUpdateQuestionImagesCollectionViewSelectionNotification[]
    = "updateQuestionImagesCollectionViewSelection";

// Posted by the session model around grading and editing (object: the model), observed by the results
// windows and their collection.
// Every results window's controls are blocked ("enabled" NO) or free again ("enabled" YES).
inline constexpr char kResultsWindowControlsShouldBeEnabledNotification[]
    = "resultsWindowControlsShouldBeEnabled";
// The results windows dim while the session's end request runs.
inline constexpr char kUpdateBlockingOverlayAlphaNotification[] = "updateBlockingOverlayAlpha";
// A question left the session: "index" its former place, "stopPoll" whether it was still running.
inline constexpr char kOnQuestionDeletedNotification[] = "onQuestionDeleted";
inline constexpr char kEnabledKey[] = "enabled"; // bool
inline constexpr char kIndexKey[] = "index"; // qlonglong

// Posted by a results windows collection (object: the collection) when the last results window closed
// and when it closes them all; observed from anyone.
inline constexpr char kAllResultsWindowsDidCloseNotification[] = "allResultsWindowsDidClose";
inline constexpr char kQuestionCountKey[] = "questionCount"; // qlonglong, the session's questions now
inline constexpr char kIsPastSessionKey[] = "isPastSession"; // bool
