#pragma once
// One results window of a polling session, live or past: a floating panel with a toolbar, the
// question's header, a strip of question thumbnails that slides open in the first pane of a split
// view, and the response view of the question's type (the multiple-choice graph, the general-answer
// table, or the target picture with its table under it). A green "GRADED" badge shows once the
// question is graded. Everything is read through the window's TWResultsViewModel; the window never
// calls the service. It asks its windows collection for more windows only by notification, with itself
// as sender.

#include "results/window/TWResultsViewModel.h"

#include "widgets/TWCollectionViewDataSource.h"
#include "widgets/TWCollectionViewDelegate.h"

#include "observation/Observation.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class TWCollectionView;
class TWCustomWindowFrameView;
class TWGeneralAnswerResultsViewController;
class TWMultipleChoiceResultsViewController;
class TWRoundedCustomTextView;
class TWTargetResultsTableViewController;
class TWTargetResultsViewController;
class TWToolbarButtons;

// Posted with the window controller as sender and no user information.
inline constexpr char kCreateResultsWindowNotification[] = "createResultsWindow";
inline constexpr char kShowSessionSettingsWindowNotification[] = "showSessionSettingsWindow";
inline constexpr char kResultsWindowDidResizeNotification[] = "resultsWindowDidResize";
inline constexpr char kResultsWindowDidChangeScreenNotification[] = "resultsWindowDidChangeScreen";
inline constexpr char kGradedBadgeText[] = "GRADED";

class TWResultsWindowController : public QObject,
                                  public TWCollectionViewDataSource,
                                  public TWCollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr int kStripFirstWidth = 316;
    static constexpr int kMinimumDividerPosition = 120;
    static constexpr int kMaximumDividerPosition = 500;
    static constexpr int kMinimumContentSize = 480;
    static constexpr float kThumbnailAspectRatio = 1.7777778f;
    static constexpr int kThumbnailCellInset = 15;
    static constexpr double kBlockingOverlayAlpha = 0.7;
    static constexpr int kTargetTableGradedHeight = 70;
    static constexpr int kTargetTableUngradedHeight = 49;
    static constexpr int kTargetTableBottomMargin = 12;
    static inline const QSize kDefaultWindowSize { 720, 560 };

    // The first window of a session: a fresh view model on the session.
    TWResultsWindowController(
        const TWResultsSessionSourcePtr &session, bool isActiveSession, QObject *parent = nullptr);
    // A compare window: the caller's copy of another window's view model.
    TWResultsWindowController(
        std::unique_ptr<TWResultsViewModel> model, bool isActiveSession, QObject *parent = nullptr);
    ~TWResultsWindowController() override;

    bool isActiveSession() const { return m_isActiveSession; }
    TWResultsViewModel *model() const { return m_model.get(); }
    // Built at the first call.
    QWidget *window();

    // Selects the shown question's thumbnail and recomputes the view model.
    void updateState();
    void toggleResultsSlidePanel();
    void makeWindowKey();
    // Commits a half-typed entry of the focused field. A text the field refuses is never sent: false, and
    // while the window stays (windowStays) the entry keeps the focus with its reason shown. False too when
    // this controller went while the question was up: the caller returns without touching it.
    bool endEditing(bool windowStays = true);
    // Ends every observation and lets the response views go; safe twice.
    void cleanup();
    // The window's collection and the session's owner (the live toolbar, or null): with the session
    // model and the window's own view model, the only senders of the session news it takes.
    void setCollection(QObject *collection, QObject *sessionOwner);

    // The toolbar's and the question toolbar's actions.
    void close();
    void compare();
    void exportSession();
    void displaySessionSettings();
    void deleteQuestion();
    void previousQuestion();
    void nextQuestion();

    // The strip's pane changed width: the window's smallest size and the thumbnails' size follow.
    void splitViewDidResizeSubviews();
    // Brings the selected question's thumbnail into sight once the strip is laid out.
    void scrollStripToSelection();
    // Where the divider may go (0 and 0 while the strip is shut).
    int minimumDividerPosition() const;
    int maximumDividerPosition() const;
    int constrainDividerPosition(int proposed) const;
    // Lays the target panes out for the selected question graded or not.
    void updateTargetResultsUI();
    // The veil's opacity follows the session's end request.
    void updateBlockingOverlayAlpha();
    double blockingOverlayAlpha() const { return m_blockingOverlayAlpha; }
    // Takes another window's target pane layout (a compare window being set up).
    void copyTargetLayoutFrom(const TWResultsWindowController *other);
    int targetResultsTableContainerHeight() const { return m_targetTableHeight; }

    // The views, for the collection and tests.
    QSplitter *splitView() const { return m_splitView; }
    QWidget *questionImagesView() const { return m_questionImagesView; }
    TWCollectionView *questionImagesCollectionView() const { return m_questionImagesCollectionView; }
    QWidget *blockingOverlay() const { return m_blockingOverlay; }
    TWRoundedCustomTextView *gradedBadgeView() const { return m_gradedBadgeView; }
    QWidget *targetResponseResultsView() const { return m_targetResponseResultsView; }
    QWidget *targetResultsTableContainerView() const { return m_targetResultsTableContainerView; }
    TWMultipleChoiceResultsViewController *multipleChoiceResultsViewController() const
    {
        return m_multipleChoice;
    }
    TWGeneralAnswerResultsViewController *generalAnswerResultsViewController() const
    {
        return m_generalAnswer;
    }
    TWTargetResultsViewController *targetResultsViewController() const { return m_targetResults; }
    TWTargetResultsTableViewController *targetResultsTableViewController() const { return m_targetTable; }
    TWToolbarButtons *slidePanelButton() const { return m_slidePanelButton; }
    TWToolbarButtons *compareButton() const { return m_compareButton; }
    TWToolbarButtons *exportButton() const { return m_exportButton; }
    TWToolbarButtons *screenshotShareButton() const { return m_screenshotShareButton; }
    TWToolbarButtons *resultsShareButton() const { return m_resultsShareButton; }
    TWToolbarButtons *sessionSettingsButton() const { return m_sessionSettingsButton; }
    TWToolbarButtons *closeButton() const { return m_closeButton; }
    QPushButton *previousButton() const { return m_previousButton; }
    QPushButton *nextButton() const { return m_nextButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *noQuestionsLabel() const { return m_noQuestionsLabel; }
    // "Still sending" beside a share switch while a change of it is on its way to the service.
    QLabel *screenshotShareSendingLabel() const { return m_screenshotShareSendingLabel; }
    QLabel *resultsShareSendingLabel() const { return m_resultsShareSendingLabel; }

    quint64 numberOfCellsInCollectionView(TWCollectionView *view) override;
    TWCollectionViewCell *collectionView(TWCollectionView *view, quint64 index) override;
    void collectionViewDidSelectCellAtIndex(TWCollectionView *view, quint64 index) override;

signals:
    // The window is closing (by its close button, the collection or the system).
    void windowWillClose(TWResultsWindowController *controller);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadWindow();
    void buildToolbar(QWidget *header);
    void buildResponses(QWidget *responses);
    void bindModel();
    void createObservers();
    void observeSession();
    void layoutTargetPanes();
    void reloadStripSelection();
    // Every way the window shows another question while it stays, with TWUnsavedTextRegistry.
    void registerMoves();
    void scrollStripToCell(quint64 index);
    void setStripOpen(bool open);
    void windowDidResize();

    std::unique_ptr<TWResultsViewModel> m_model;
    bool m_isActiveSession;
    QPointer<QObject> m_collection;
    QPointer<QObject> m_sessionOwner;
    bool m_observing = false;
    QPointer<QWidget> m_window;
    TWCustomWindowFrameView *m_view = nullptr;
    QWidget *m_blockingOverlay = nullptr;
    double m_blockingOverlayAlpha = 0;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_numberLabel = nullptr;
    QLabel *m_typeLabel = nullptr;
    QSplitter *m_splitView = nullptr;
    QWidget *m_questionImagesView = nullptr;
    QScrollArea *m_questionImagesScrollView = nullptr;
    TWCollectionView *m_questionImagesCollectionView = nullptr;
    QWidget *m_responsesView = nullptr;
    QWidget *m_questionToolbar = nullptr;
    QLabel *m_noQuestionsLabel = nullptr;
    QLabel *m_screenshotShareSendingLabel = nullptr;
    QLabel *m_resultsShareSendingLabel = nullptr;
    QWidget *m_multipleChoiceResponseResultsView = nullptr;
    QWidget *m_generalAnswerResultsResponseView = nullptr;
    QWidget *m_targetPane = nullptr;
    QWidget *m_targetResponseResultsView = nullptr;
    QWidget *m_targetResultsTableContainerView = nullptr;
    int m_targetTableHeight = kTargetTableUngradedHeight;
    TWRoundedCustomTextView *m_gradedBadgeView = nullptr;
    TWMultipleChoiceResultsViewController *m_multipleChoice = nullptr;
    TWGeneralAnswerResultsViewController *m_generalAnswer = nullptr;
    TWTargetResultsViewController *m_targetResults = nullptr;
    TWTargetResultsTableViewController *m_targetTable = nullptr;
    TWToolbarButtons *m_slidePanelButton = nullptr;
    TWToolbarButtons *m_compareButton = nullptr;
    TWToolbarButtons *m_exportButton = nullptr;
    TWToolbarButtons *m_screenshotShareButton = nullptr;
    TWToolbarButtons *m_resultsShareButton = nullptr;
    TWToolbarButtons *m_sessionSettingsButton = nullptr;
    TWToolbarButtons *m_closeButton = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    std::vector<Observation> m_observations;
    bool m_cleanedUp = false;
    bool m_isClosing = false;
    bool m_followsScreen = false;
};
