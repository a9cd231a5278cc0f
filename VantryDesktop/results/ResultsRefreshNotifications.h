#pragma once
// The notifications that move and refresh every results window, whoever posts them: the session
// model when a question starts, changes or goes, the results windows collection, and the view models
// themselves for the question strip's selection. Observed from any sender.

// Every results view model recomputes its properties and refreshes its response views.
inline constexpr char kUpdateResultsViewModelPropertyBindingsNotification[]
    = "updateResultsViewModelPropertyBindings";
// A question started: every results window moves to the newest question. The poll window posts it
// with the question ("question"); the session model posts it again, without one, once it holds it.
inline constexpr char kOnPollingStartedNotification[] = "onPollingStarted";
// The question strips select the question their view model now shows.
inline constexpr char kUpdateQuestionImagesCollectionViewSelectionNotification[]
    = "updateQuestionImagesCollectionViewSelection";
