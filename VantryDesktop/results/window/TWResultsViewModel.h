#pragma once
// The plain model of one results window: which question of the session it shows, its header texts,
// which response view is visible, which controls are enabled or hidden, and a few layout memories the
// window keeps here. It recomputes on every "updateResultsViewModelPropertyBindings" of its session (the
// session model's and the collection's) and jumps to the newest question on every "onPollingStarted" of
// its session model; another session's never reach it. The response views refresh on the notifications
// it posts. Main thread only.

#include "results/ResultsRefreshNotifications.h"
#include "results/window/TWResultsSessionSource.h"

#include "records/KeloQuestionV5.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct Notification;

// Posted with the view model as sender (and "updateQuestionImagesCollectionViewSelection" of
// results/ResultsRefreshNotifications.h).
inline constexpr char kUpdateGraphNotification[] = "updateGraph";
inline constexpr char kSetupGeneralAnswerResponsesNotification[] = "setupGeneralAnswerResponses";
inline constexpr char kReloadGeneralAnswerTableNotification[] = "reloadGeneralAnswerTable";
inline constexpr char kUpdateTargetResultsNotification[] = "updateTargetResults";

// The results window's title in a live session.
inline constexpr char kLiveResultsTitle[] = "Results";
// What a past poll's or quiz's window says, with nothing to edit, when the session has no questions.
inline constexpr char kSessionHasNoQuestionsMessage[] = "This session has no questions.";

class TWResultsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 selectedQuestionIndex READ selectedQuestionIndex WRITE setSelectedQuestionIndex NOTIFY
            selectedQuestionIndexChanged)
    Q_PROPERTY(bool isSlidePanelToggled READ isSlidePanelToggled WRITE setIsSlidePanelToggled NOTIFY
            isSlidePanelToggledChanged)
    Q_PROPERTY(bool targetResultsUIUpdatedAfterQuestionGraded READ targetResultsUIUpdatedAfterQuestionGraded
            WRITE setTargetResultsUIUpdatedAfterQuestionGraded NOTIFY
                targetResultsUIUpdatedAfterQuestionGradedChanged)
    Q_PROPERTY(bool targetResultsUIUpdatedAfterQuestionUngraded READ
            targetResultsUIUpdatedAfterQuestionUngraded WRITE setTargetResultsUIUpdatedAfterQuestionUngraded
                NOTIFY targetResultsUIUpdatedAfterQuestionUngradedChanged)
    Q_PROPERTY(bool isSettingUpCompareWindow READ isSettingUpCompareWindow WRITE setIsSettingUpCompareWindow
            NOTIFY isSettingUpCompareWindowChanged)
    Q_PROPERTY(bool isTargetGradingModeEnabled READ isTargetGradingModeEnabled WRITE
            setIsTargetGradingModeEnabled NOTIFY isTargetGradingModeEnabledChanged)
    Q_PROPERTY(bool isExportButtonHidden READ isExportButtonHidden WRITE setIsExportButtonHidden NOTIFY
            isExportButtonHiddenChanged)
    Q_PROPERTY(bool isSessionSettingsButtonHidden READ isSessionSettingsButtonHidden WRITE
            setIsSessionSettingsButtonHidden NOTIFY isSessionSettingsButtonHiddenChanged)
    Q_PROPERTY(bool isBlockingOverlayHidden READ isBlockingOverlayHidden WRITE setIsBlockingOverlayHidden
            NOTIFY isBlockingOverlayHiddenChanged)
    Q_PROPERTY(bool isMultipleChoiceResponsesViewHidden READ isMultipleChoiceResponsesViewHidden WRITE
            setIsMultipleChoiceResponsesViewHidden NOTIFY isMultipleChoiceResponsesViewHiddenChanged)
    Q_PROPERTY(bool isGeneralResponsesViewHidden READ isGeneralResponsesViewHidden WRITE
            setIsGeneralResponsesViewHidden NOTIFY isGeneralResponsesViewHiddenChanged)
    Q_PROPERTY(bool isTargetResponsesViewHidden READ isTargetResponsesViewHidden WRITE
            setIsTargetResponsesViewHidden NOTIFY isTargetResponsesViewHiddenChanged)
    Q_PROPERTY(bool isTargetResultsTableHidden READ isTargetResultsTableHidden WRITE
            setIsTargetResultsTableHidden NOTIFY isTargetResultsTableHiddenChanged)
    Q_PROPERTY(bool isTargetGradedOverlayHidden READ isTargetGradedOverlayHidden WRITE
            setIsTargetGradedOverlayHidden NOTIFY isTargetGradedOverlayHiddenChanged)
    Q_PROPERTY(bool isNextQuestionSelectable READ isNextQuestionSelectable WRITE setIsNextQuestionSelectable
            NOTIFY isNextQuestionSelectableChanged)
    Q_PROPERTY(bool isPreviousQuestionSelectable READ isPreviousQuestionSelectable WRITE
            setIsPreviousQuestionSelectable NOTIFY isPreviousQuestionSelectableChanged)
    Q_PROPERTY(bool isSelectedQuestionDeletable READ isSelectedQuestionDeletable WRITE
            setIsSelectedQuestionDeletable NOTIFY isSelectedQuestionDeletableChanged)
    Q_PROPERTY(bool isSelectedQuestionGradable READ isSelectedQuestionGradable WRITE
            setIsSelectedQuestionGradable NOTIFY isSelectedQuestionGradableChanged)
    Q_PROPERTY(bool isGradedBadgeHidden READ isGradedBadgeHidden WRITE setIsGradedBadgeHidden NOTIFY
            isGradedBadgeHiddenChanged)
    Q_PROPERTY(bool isMultipleChoiceResponseScoreFieldsHidden READ isMultipleChoiceResponseScoreFieldsHidden
            WRITE setIsMultipleChoiceResponseScoreFieldsHidden NOTIFY
                isMultipleChoiceResponseScoreFieldsHiddenChanged)
    Q_PROPERTY(bool isGeneralAnswerScoreFieldsHidden READ isGeneralAnswerScoreFieldsHidden WRITE
            setIsGeneralAnswerScoreFieldsHidden NOTIFY isGeneralAnswerScoreFieldsHiddenChanged)
    Q_PROPERTY(bool isTargetResultsTableScoreFieldHidden READ isTargetResultsTableScoreFieldHidden WRITE
            setIsTargetResultsTableScoreFieldHidden NOTIFY isTargetResultsTableScoreFieldHiddenChanged)
    Q_PROPERTY(bool isSelectedQuestionGraded READ isSelectedQuestionGraded WRITE setIsSelectedQuestionGraded
            NOTIFY isSelectedQuestionGradedChanged)
    Q_PROPERTY(bool isSelectedQuestionScorable READ isSelectedQuestionScorable WRITE
            setIsSelectedQuestionScorable NOTIFY isSelectedQuestionScorableChanged)
    Q_PROPERTY(bool isSessionScreenshotShareButtonHidden READ isSessionScreenshotShareButtonHidden WRITE
            setIsSessionScreenshotShareButtonHidden NOTIFY isSessionScreenshotShareButtonHiddenChanged)
    Q_PROPERTY(bool isSessionResultsShareButtonHidden READ isSessionResultsShareButtonHidden WRITE
            setIsSessionResultsShareButtonHidden NOTIFY isSessionResultsShareButtonHiddenChanged)
    Q_PROPERTY(qint64 sessionScreenshotShareButtonState READ sessionScreenshotShareButtonState WRITE
            setSessionScreenshotShareButtonState NOTIFY sessionScreenshotShareButtonStateChanged)
    Q_PROPERTY(qint64 sessionResultsShareButtonState READ sessionResultsShareButtonState WRITE
            setSessionResultsShareButtonState NOTIFY sessionResultsShareButtonStateChanged)
    Q_PROPERTY(bool isSessionScreenshotShareSending READ isSessionScreenshotShareSending WRITE
            setIsSessionScreenshotShareSending NOTIFY isSessionScreenshotShareSendingChanged)
    Q_PROPERTY(bool isSessionResultsShareSending READ isSessionResultsShareSending WRITE
            setIsSessionResultsShareSending NOTIFY isSessionResultsShareSendingChanged)
    Q_PROPERTY(double lastQuestionImagesViewWidth READ lastQuestionImagesViewWidth WRITE
            setLastQuestionImagesViewWidth NOTIFY lastQuestionImagesViewWidthChanged)
    Q_PROPERTY(double questionImageCollectionViewCellHeight READ questionImageCollectionViewCellHeight WRITE
            setQuestionImageCollectionViewCellHeight NOTIFY questionImageCollectionViewCellHeightChanged)
    Q_PROPERTY(QString titleString READ titleString WRITE setTitleString NOTIFY titleStringChanged)
    Q_PROPERTY(bool isNoQuestionsMessageHidden READ isNoQuestionsMessageHidden WRITE
            setIsNoQuestionsMessageHidden NOTIFY isNoQuestionsMessageHiddenChanged)
    Q_PROPERTY(QString selectedQuestionNumberString READ selectedQuestionNumberString WRITE
            setSelectedQuestionNumberString NOTIFY selectedQuestionNumberStringChanged)
    Q_PROPERTY(QString selectedQuestionTypeString READ selectedQuestionTypeString WRITE
            setSelectedQuestionTypeString NOTIFY selectedQuestionTypeStringChanged)

public:
    explicit TWResultsViewModel(QObject *parent = nullptr);
    ~TWResultsViewModel() override;

    // Observes its session's news, again whenever the session or the collection changes; the
    // constructor calls it.
    void createObservers();
    void removeObservers();
    // Ends the observations and drops the session; safe to call twice.
    void cleanup();

    TWResultsSessionSourcePtr pollingSessionModel() const { return m_pollingSessionModel; }
    void setPollingSessionModel(const TWResultsSessionSourcePtr &model);
    // The collection of the window, whose refreshes it takes too (null: none).
    QObject *collection() const { return m_collection; }
    void setCollection(QObject *collection);
    bool isPastSession() const { return m_pollingSessionModel && m_pollingSessionModel->isPastSession(); }

    KeloQuestionV5Ptr selectedQuestion() const { return m_selectedQuestion; }
    // Whether two records are one question: the same record, or a reload's record of it (its identifier).
    static bool isSameQuestion(const KeloQuestionV5Ptr &a, const KeloQuestionV5Ptr &b);
    // Where the session holds the question (the index the grading notifications carry); nothing once it
    // holds it no more.
    std::optional<qint64> indexOfQuestion(const KeloQuestionV5Ptr &question) const;
    // Sets the number and type texts from a question (a null question leaves them).
    void setSelectedQuestion(const KeloQuestionV5Ptr &question);

    // Its position in the session's questions; setting it recomputes.
    qint64 selectedQuestionIndex() const { return m_selectedQuestionIndex; }
    void setSelectedQuestionIndex(qint64 value);
    // State of the window's question-image panel; kept by the window.
    bool isSlidePanelToggled() const { return m_isSlidePanelToggled; }
    void setIsSlidePanelToggled(bool value)
    {
        assign(m_isSlidePanelToggled, value, &TWResultsViewModel::isSlidePanelToggledChanged);
    }
    // Which target layout the window applied last; kept by the window.
    bool targetResultsUIUpdatedAfterQuestionGraded() const
    {
        return m_targetResultsUIUpdatedAfterQuestionGraded;
    }
    void setTargetResultsUIUpdatedAfterQuestionGraded(bool value)
    {
        assign(m_targetResultsUIUpdatedAfterQuestionGraded, value,
            &TWResultsViewModel::targetResultsUIUpdatedAfterQuestionGradedChanged);
    }
    bool targetResultsUIUpdatedAfterQuestionUngraded() const
    {
        return m_targetResultsUIUpdatedAfterQuestionUngraded;
    }
    void setTargetResultsUIUpdatedAfterQuestionUngraded(bool value)
    {
        assign(m_targetResultsUIUpdatedAfterQuestionUngraded, value,
            &TWResultsViewModel::targetResultsUIUpdatedAfterQuestionUngradedChanged);
    }
    // True while the collection places a compare window.
    bool isSettingUpCompareWindow() const { return m_isSettingUpCompareWindow; }
    void setIsSettingUpCompareWindow(bool value)
    {
        assign(m_isSettingUpCompareWindow, value, &TWResultsViewModel::isSettingUpCompareWindowChanged);
    }
    // The window is hidden while its question is graded elsewhere.
    bool isTargetGradingModeEnabled() const { return m_isTargetGradingModeEnabled; }
    void setIsTargetGradingModeEnabled(bool value)
    {
        assign(m_isTargetGradingModeEnabled, value, &TWResultsViewModel::isTargetGradingModeEnabledChanged);
    }
    bool isExportButtonHidden() const { return m_isExportButtonHidden; }
    void setIsExportButtonHidden(bool value)
    {
        assign(m_isExportButtonHidden, value, &TWResultsViewModel::isExportButtonHiddenChanged);
    }
    bool isSessionSettingsButtonHidden() const { return m_isSessionSettingsButtonHidden; }
    void setIsSessionSettingsButtonHidden(bool value)
    {
        assign(m_isSessionSettingsButtonHidden, value,
            &TWResultsViewModel::isSessionSettingsButtonHiddenChanged);
    }
    // False while a request blocks the window's controls.
    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }
    void setIsBlockingOverlayHidden(bool value)
    {
        assign(m_isBlockingOverlayHidden, value, &TWResultsViewModel::isBlockingOverlayHiddenChanged);
    }
    // Which response view shows.
    bool isMultipleChoiceResponsesViewHidden() const { return m_isMultipleChoiceResponsesViewHidden; }
    void setIsMultipleChoiceResponsesViewHidden(bool value)
    {
        assign(m_isMultipleChoiceResponsesViewHidden, value,
            &TWResultsViewModel::isMultipleChoiceResponsesViewHiddenChanged);
    }
    bool isGeneralResponsesViewHidden() const { return m_isGeneralResponsesViewHidden; }
    void setIsGeneralResponsesViewHidden(bool value)
    {
        assign(
            m_isGeneralResponsesViewHidden, value, &TWResultsViewModel::isGeneralResponsesViewHiddenChanged);
    }
    bool isTargetResponsesViewHidden() const { return m_isTargetResponsesViewHidden; }
    void setIsTargetResponsesViewHidden(bool value)
    {
        assign(m_isTargetResponsesViewHidden, value, &TWResultsViewModel::isTargetResponsesViewHiddenChanged);
    }
    bool isTargetResultsTableHidden() const { return m_isTargetResultsTableHidden; }
    void setIsTargetResultsTableHidden(bool value)
    {
        assign(m_isTargetResultsTableHidden, value, &TWResultsViewModel::isTargetResultsTableHiddenChanged);
    }
    // The dark overlay outside a target's correct region.
    bool isTargetGradedOverlayHidden() const { return m_isTargetGradedOverlayHidden; }
    void setIsTargetGradedOverlayHidden(bool value)
    {
        assign(m_isTargetGradedOverlayHidden, value, &TWResultsViewModel::isTargetGradedOverlayHiddenChanged);
    }
    bool isNextQuestionSelectable() const { return m_isNextQuestionSelectable; }
    void setIsNextQuestionSelectable(bool value)
    {
        assign(m_isNextQuestionSelectable, value, &TWResultsViewModel::isNextQuestionSelectableChanged);
    }
    bool isPreviousQuestionSelectable() const { return m_isPreviousQuestionSelectable; }
    void setIsPreviousQuestionSelectable(bool value)
    {
        assign(
            m_isPreviousQuestionSelectable, value, &TWResultsViewModel::isPreviousQuestionSelectableChanged);
    }
    bool isSelectedQuestionDeletable() const { return m_isSelectedQuestionDeletable; }
    void setIsSelectedQuestionDeletable(bool value)
    {
        assign(m_isSelectedQuestionDeletable, value, &TWResultsViewModel::isSelectedQuestionDeletableChanged);
    }
    bool isSelectedQuestionGradable() const { return m_isSelectedQuestionGradable; }
    void setIsSelectedQuestionGradable(bool value)
    {
        assign(m_isSelectedQuestionGradable, value, &TWResultsViewModel::isSelectedQuestionGradableChanged);
    }
    bool isGradedBadgeHidden() const { return m_isGradedBadgeHidden; }
    void setIsGradedBadgeHidden(bool value)
    {
        assign(m_isGradedBadgeHidden, value, &TWResultsViewModel::isGradedBadgeHiddenChanged);
    }
    // Points fields of the three response views.
    bool isMultipleChoiceResponseScoreFieldsHidden() const
    {
        return m_isMultipleChoiceResponseScoreFieldsHidden;
    }
    void setIsMultipleChoiceResponseScoreFieldsHidden(bool value)
    {
        assign(m_isMultipleChoiceResponseScoreFieldsHidden, value,
            &TWResultsViewModel::isMultipleChoiceResponseScoreFieldsHiddenChanged);
    }
    bool isGeneralAnswerScoreFieldsHidden() const { return m_isGeneralAnswerScoreFieldsHidden; }
    void setIsGeneralAnswerScoreFieldsHidden(bool value)
    {
        assign(m_isGeneralAnswerScoreFieldsHidden, value,
            &TWResultsViewModel::isGeneralAnswerScoreFieldsHiddenChanged);
    }
    bool isTargetResultsTableScoreFieldHidden() const { return m_isTargetResultsTableScoreFieldHidden; }
    void setIsTargetResultsTableScoreFieldHidden(bool value)
    {
        assign(m_isTargetResultsTableScoreFieldHidden, value,
            &TWResultsViewModel::isTargetResultsTableScoreFieldHiddenChanged);
    }
    // The question has correct answers marked; the badge follows.
    bool isSelectedQuestionGraded() const { return m_isSelectedQuestionGraded; }
    void setIsSelectedQuestionGraded(bool value);
    // Points may be edited; the three points fields follow.
    bool isSelectedQuestionScorable() const { return m_isSelectedQuestionScorable; }
    void setIsSelectedQuestionScorable(bool value);
    // Shown for a past session with questions only; what the setter stores is not read.
    bool isSessionScreenshotShareButtonHidden() const
    {
        return !isPastSession() || !m_isNoQuestionsMessageHidden;
    }
    void setIsSessionScreenshotShareButtonHidden(bool value)
    {
        assign(m_isSessionScreenshotShareButtonHidden, value,
            &TWResultsViewModel::isSessionScreenshotShareButtonHiddenChanged);
    }
    bool isSessionResultsShareButtonHidden() const
    {
        return !isPastSession() || !m_isNoQuestionsMessageHidden;
    }
    void setIsSessionResultsShareButtonHidden(bool value)
    {
        assign(m_isSessionResultsShareButtonHidden, value,
            &TWResultsViewModel::isSessionResultsShareButtonHiddenChanged);
    }
    qint64 sessionScreenshotShareButtonState() const { return m_sessionScreenshotShareButtonState; }
    void setSessionScreenshotShareButtonState(qint64 value)
    {
        assign(m_sessionScreenshotShareButtonState, value,
            &TWResultsViewModel::sessionScreenshotShareButtonStateChanged);
    }
    qint64 sessionResultsShareButtonState() const { return m_sessionResultsShareButtonState; }
    void setSessionResultsShareButtonState(qint64 value)
    {
        assign(m_sessionResultsShareButtonState, value,
            &TWResultsViewModel::sessionResultsShareButtonStateChanged);
    }
    bool isSessionScreenshotShareSending() const { return m_isSessionScreenshotShareSending; }
    void setIsSessionScreenshotShareSending(bool value)
    {
        assign(m_isSessionScreenshotShareSending, value,
            &TWResultsViewModel::isSessionScreenshotShareSendingChanged);
    }
    bool isSessionResultsShareSending() const { return m_isSessionResultsShareSending; }
    void setIsSessionResultsShareSending(bool value)
    {
        assign(
            m_isSessionResultsShareSending, value, &TWResultsViewModel::isSessionResultsShareSendingChanged);
    }
    double lastQuestionImagesViewWidth() const { return m_lastQuestionImagesViewWidth; }
    void setLastQuestionImagesViewWidth(double value)
    {
        assign(m_lastQuestionImagesViewWidth, value, &TWResultsViewModel::lastQuestionImagesViewWidthChanged);
    }
    double questionImageCollectionViewCellHeight() const { return m_questionImageCollectionViewCellHeight; }
    void setQuestionImageCollectionViewCellHeight(double value)
    {
        assign(m_questionImageCollectionViewCellHeight, value,
            &TWResultsViewModel::questionImageCollectionViewCellHeightChanged);
    }
    // A past session without questions has nothing to show or edit: its window says so in their place.
    bool isNoQuestionsMessageHidden() const { return m_isNoQuestionsMessageHidden; }
    void setIsNoQuestionsMessageHidden(bool value)
    {
        if (value == m_isNoQuestionsMessageHidden)
            return;
        assign(m_isNoQuestionsMessageHidden, value, &TWResultsViewModel::isNoQuestionsMessageHiddenChanged);
        emit isSessionScreenshotShareButtonHiddenChanged();
        emit isSessionResultsShareButtonHiddenChanged();
    }
    QString titleString() const { return m_titleString; }
    void setTitleString(const QString &value)
    {
        assign(m_titleString, value, &TWResultsViewModel::titleStringChanged);
    }
    QString selectedQuestionNumberString() const { return m_selectedQuestionNumberString; }
    void setSelectedQuestionNumberString(const QString &value)
    {
        assign(
            m_selectedQuestionNumberString, value, &TWResultsViewModel::selectedQuestionNumberStringChanged);
    }
    QString selectedQuestionTypeString() const { return m_selectedQuestionTypeString; }
    void setSelectedQuestionTypeString(const QString &value)
    {
        assign(m_selectedQuestionTypeString, value, &TWResultsViewModel::selectedQuestionTypeStringChanged);
    }

    // A results adapter of the selected question (of no question without a session or selection).
    ResultsAdapterPtr selectedQuestionResultsAdapter() const;

    // Chooses the question (the newest in a live session, the first in a past one, until the window
    // has chosen), sets every flag and posts the refresh of the visible response view. Nothing happens
    // without questions.
    void updateResultsViewModelPropertyBindings();
    // The same for the notification; one that names the questions with new answers
    // (kUpdatedQuestionsKey) refreshes the response view only when the window shows one of them.
    void updateResultsViewModelPropertyBindings(const Notification &notification);
    // Moves to the newest question, once the guard (the window's end of editing) lets the window move.
    void onPollingStarted();
    // What a move the session makes asks first (a refused entry of the window): false keeps the question.
    void setMoveGuard(std::function<bool()> guard) { m_moveGuard = std::move(guard); }

    // A view model for a compare window: same session and question, the window's layout memories and
    // flags; recomputed for its own selection.
    std::unique_ptr<TWResultsViewModel> mutableCopy() const;

    // The type label of the header: empty for a type without results.
    static QString typeLabel(uint16_t questionType);

signals:
    void pollingSessionModelChanged();
    void selectedQuestionChanged();
    void selectedQuestionIndexChanged();
    void isSlidePanelToggledChanged();
    void targetResultsUIUpdatedAfterQuestionGradedChanged();
    void targetResultsUIUpdatedAfterQuestionUngradedChanged();
    void isSettingUpCompareWindowChanged();
    void isTargetGradingModeEnabledChanged();
    void isExportButtonHiddenChanged();
    void isSessionSettingsButtonHiddenChanged();
    void isBlockingOverlayHiddenChanged();
    void isMultipleChoiceResponsesViewHiddenChanged();
    void isGeneralResponsesViewHiddenChanged();
    void isTargetResponsesViewHiddenChanged();
    void isTargetResultsTableHiddenChanged();
    void isTargetGradedOverlayHiddenChanged();
    void isNextQuestionSelectableChanged();
    void isPreviousQuestionSelectableChanged();
    void isSelectedQuestionDeletableChanged();
    void isSelectedQuestionGradableChanged();
    void isGradedBadgeHiddenChanged();
    void isMultipleChoiceResponseScoreFieldsHiddenChanged();
    void isGeneralAnswerScoreFieldsHiddenChanged();
    void isTargetResultsTableScoreFieldHiddenChanged();
    void isSelectedQuestionGradedChanged();
    void isSelectedQuestionScorableChanged();
    void isSessionScreenshotShareButtonHiddenChanged();
    void isSessionResultsShareButtonHiddenChanged();
    void sessionScreenshotShareButtonStateChanged();
    void sessionResultsShareButtonStateChanged();
    void isSessionScreenshotShareSendingChanged();
    void isSessionResultsShareSendingChanged();
    void lastQuestionImagesViewWidthChanged();
    void questionImageCollectionViewCellHeightChanged();
    void titleStringChanged();
    void isNoQuestionsMessageHiddenChanged();
    void selectedQuestionNumberStringChanged();
    void selectedQuestionTypeStringChanged();

private:
    template <typename T> void assign(T &member, const T &value, void (TWResultsViewModel::*changed)())
    {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
    }
    void post(const char *name);
    void observeSession();
    // The recompute; the response view is refreshed only with refreshViews, or when the shown
    // question changed on the way.
    void recompute(bool refreshViews);
    // A past session's name and date, or the live results' title.
    void updateTitle(bool past);

    TWResultsSessionSourcePtr m_pollingSessionModel;
    std::function<bool()> m_moveGuard;
    QPointer<QObject> m_collection;
    bool m_observing = false;
    KeloQuestionV5Ptr m_selectedQuestion;
    qint64 m_selectedQuestionIndex = 0;
    bool m_isSlidePanelToggled = false;
    bool m_targetResultsUIUpdatedAfterQuestionGraded = false;
    bool m_targetResultsUIUpdatedAfterQuestionUngraded = false;
    bool m_isSettingUpCompareWindow = false;
    bool m_isTargetGradingModeEnabled = false;
    bool m_isExportButtonHidden = false;
    bool m_isSessionSettingsButtonHidden = false;
    bool m_isBlockingOverlayHidden = true;
    bool m_isMultipleChoiceResponsesViewHidden = true;
    bool m_isGeneralResponsesViewHidden = true;
    bool m_isTargetResponsesViewHidden = true;
    bool m_isTargetResultsTableHidden = false;
    bool m_isTargetGradedOverlayHidden = false;
    bool m_isNextQuestionSelectable = false;
    bool m_isPreviousQuestionSelectable = false;
    bool m_isSelectedQuestionDeletable = false;
    bool m_isSelectedQuestionGradable = false;
    bool m_isGradedBadgeHidden = true;
    bool m_isMultipleChoiceResponseScoreFieldsHidden = false;
    bool m_isGeneralAnswerScoreFieldsHidden = false;
    bool m_isTargetResultsTableScoreFieldHidden = false;
    bool m_isSelectedQuestionGraded = false;
    bool m_isSelectedQuestionScorable = false;
    bool m_isSessionScreenshotShareButtonHidden = false;
    bool m_isSessionResultsShareButtonHidden = false;
    qint64 m_sessionScreenshotShareButtonState = 0;
    qint64 m_sessionResultsShareButtonState = 0;
    bool m_isSessionScreenshotShareSending = false;
    bool m_isSessionResultsShareSending = false;
    double m_lastQuestionImagesViewWidth = 0;
    double m_questionImageCollectionViewCellHeight = 0;
    QString m_titleString;
    bool m_isNoQuestionsMessageHidden = true;
    QString m_selectedQuestionNumberString;
    QString m_selectedQuestionTypeString;
};
