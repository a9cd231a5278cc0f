#pragma once
// The controls of a live session's floating toolbar: an expanded column (151 points wide, titled
// buttons) and a collapsed one (30 points wide, icons only), one visible at a time. The session
// controller places both columns in its panel and sizes the panel to the visible one. Each press
// becomes a notification with this view as its sender; the view follows the toolbar view model and
// the session's notifications to enable, disable and reset its buttons.
//
// Main thread only. The controller calls clearReferences() before letting the view go.

#include "observation/Observation.h"
#include "results/ResultsRefreshNotifications.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class QLabel;
class TWCustomBox;
class TWCustomLine;
class TWMasterToolbarViewModel;
class TWToolbarButtons;
struct Notification;

// Posted by the view (object: the view, no user information).
inline constexpr char kCloseWasPressedNotification[] = "closeWasPressed";
inline constexpr char kCollapseWasPressedNotification[] = "collapseWasPressed";
inline constexpr char kExpandWasPressedNotification[] = "expandWasPressed";
inline constexpr char kToggleParticipantsWindowWasPressedNotification[]
    = "toggleParticipantsWindowWasPressed";
inline constexpr char kToggleResultsWindowWasPressedNotification[] = "toggleResultsWindowWasPressed";
inline constexpr char kTogglePollingWindowWasPressedNotification[] = "togglePollingWindowWasPressed";
inline constexpr char kOpenSettingsWindowWasPressedNotification[] = "openSettingsWindowWasPressed";
// Observed from anyone: kAllResultsWindowsDidCloseNotification of results/ResultsRefreshNotifications.h.
// The titles of the expanded buttons, looked up in the application's texts.
inline constexpr char kAttendeesButtonTitle[] = "ATTENDEES";
inline constexpr char kResultsButtonTitle[] = "RESULTS";
inline constexpr char kPollingButtonTitle[] = "POLLING";

class TWMasterToolbarView : public QWidget {
    Q_OBJECT
public:
    // The frame is not used: the view sizes its columns itself.
    TWMasterToolbarView(const QRect &frame, TWMasterToolbarViewModel *model, QWidget *parent = nullptr);
    ~TWMasterToolbarView() override;

    // The expanded column's width.
    static int getExpandedToolbarWidth();
    // The sum of the heights of each column's four bands.
    int getExpandedHeight() const;
    int getCollapsedHeight() const;

    QWidget *expandedToolbarView() const { return m_expandedToolbarView; }
    QWidget *collapsedToolbarView() const { return m_collapsedToolbarView; }
    TWToolbarButtons *pollingButton() const { return m_pollingButton; }
    TWToolbarButtons *pollingButtonCollapsed() const { return m_pollingButtonCollapsed; }
    TWToolbarButtons *resultsButton() const { return m_resultsButton; }
    TWToolbarButtons *resultsButtonCollapsed() const { return m_resultsButtonCollapsed; }
    TWToolbarButtons *participantsButton() const { return m_participantsButton; }
    TWToolbarButtons *participantsButtonCollapsed() const { return m_participantsButtonCollapsed; }
    TWToolbarButtons *settingsButton() const { return m_settingsButton; }
    TWToolbarButtons *settingsButtonCollapsed() const { return m_settingsButtonCollapsed; }
    TWToolbarButtons *exitButton() const { return m_exitButton; }
    TWToolbarButtons *collapseButton() const { return m_collapseButton; }
    TWToolbarButtons *expandButton() const { return m_expandButton; }
    QLabel *participantsCounter() const { return m_participantsCounter; }
    QLabel *networkIconExpanded() const { return m_networkIconExpanded; }
    QLabel *networkIconCollapsed() const { return m_networkIconCollapsed; }
    QWidget *expandedBlockingOverlay() const { return m_expandedBlockingOverlay; }
    QWidget *collapsedBlockingOverlay() const { return m_collapsedBlockingOverlay; }

    // The results button of the column the model shows.
    TWToolbarButtons *getVisibleResultsButton() const;
    void enableParticipants();
    // Both attendees buttons.
    void updateAttendeesButtonState(qint64 state);
    void controlsShouldBeEnabled(bool enabled);
    void setSettingsButtonsEnabled(bool enabled);
    // Both results buttons off, then disabled.
    void disableResults();
    // Ends every observation, then the model's; safe to call twice.
    void clearReferences();
    // Takes the news of this session alone (none before): the question's start, stop and requests from its
    // poll window's model, the attendee count from its session model. Another session's never reach it.
    void observeSession(QObject *sessionModel, QObject *pollModel);
    // The attendee count also comes from the attendees window handed to the session (null: none).
    void observeAttendeesWindow(QObject *attendeesWindow);

    // Switching columns: the buttons of the column left hand their states to their twins.
    void setCollapsedButtons();
    void setExpandedButtons();
    // Shows the frame of the model's counter, when it is one of the four.
    void updateNetworkConnectivityAnimation();

private:
    void buildExpandedColumn();
    void buildCollapsedColumn();
    TWToolbarButtons *makeButton(const QRect &frame, QWidget *parent, const char *normal, const char *hover,
        const char *selected, const char *pressed, const char *disabled, const char *notification);
    void createObservers();
    void observeAttendeesCount();
    void updateAttendeesCount(const Notification &notification);
    void allResultsWindowsDidClose(const Notification &notification);
    void toolbarIsCollapsedChanged(const KeyValueChange &change);

    QPointer<TWMasterToolbarViewModel> m_model;
    QPointer<QObject> m_sessionModel;
    QPointer<QObject> m_attendeesWindow;
    Observation m_collapsedObservation;
    Observation m_frameCounterObservation;
    Observation m_overlayBinding;

    QPointer<QWidget> m_expandedToolbarView;
    QPointer<QWidget> m_collapsedToolbarView;
    QWidget *m_headerView = nullptr;
    QWidget *m_bodyView = nullptr;
    TWCustomLine *m_horizontalLine = nullptr;
    QWidget *m_footerView = nullptr;
    TWCustomBox *m_headerViewCollapsed = nullptr;
    QWidget *m_bodyViewCollapsed = nullptr;
    TWCustomLine *m_horizontalLineCollapsed = nullptr;
    QWidget *m_footerViewCollapsed = nullptr;
    QLabel *m_title = nullptr;
    TWToolbarButtons *m_exitButton = nullptr;
    TWToolbarButtons *m_collapseButton = nullptr;
    TWToolbarButtons *m_expandButton = nullptr;
    TWToolbarButtons *m_pollingButton = nullptr;
    TWToolbarButtons *m_pollingButtonCollapsed = nullptr;
    TWToolbarButtons *m_resultsButton = nullptr;
    TWToolbarButtons *m_resultsButtonCollapsed = nullptr;
    TWToolbarButtons *m_participantsButton = nullptr;
    TWToolbarButtons *m_participantsButtonCollapsed = nullptr;
    TWToolbarButtons *m_settingsButton = nullptr;
    TWToolbarButtons *m_settingsButtonCollapsed = nullptr;
    QLabel *m_participantsCounter = nullptr;
    QLabel *m_networkIconExpanded = nullptr;
    QLabel *m_networkIconCollapsed = nullptr;
    QWidget *m_expandedBlockingOverlay = nullptr;
    QWidget *m_collapsedBlockingOverlay = nullptr;
};
