#pragma once
// The model behind a course's roster: the students split into active and removed ones, one row each, the
// check boxes, and blocking ("Remove") or unblocking ("Activate") the checked students on the service. As a
// table model it shows the rows of the tab on show.

#include "courses/roster/TWCourseRosterTableAdapter.h"

#include "records/KeloRoster.h"

#include "core/VantryError.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class TWDependencyResolver;

inline constexpr char kActiveStudentsTabTitle[] = "Active Students (%1)";
inline constexpr char kRemovedStudentsTabTitle[] = "Removed Students (%1)";
inline constexpr char kRemoveButtonTitle[] = "Remove";
inline constexpr char kActivateButtonTitle[] = "Activate";
inline constexpr char kFailedToBlockStudentsMessage[]
    = "Failed to block students, please check your network connection and try again.";
inline constexpr char kFailedToUnblockStudentsMessage[]
    = "Failed to unblock students, please check your network connection and try again.";
// A change the service never answered may have been carried out: not told as failed, nor tried again by hand
// on a guess; the roster is read back from the service.
inline constexpr char kRosterChangeNotConfirmedMessage[]
    = "The service did not confirm the change to the roster: it may or may not have been made. KELO reads "
      "the roster again from the service.";
// Beside the Remove/Activate button while a block or an unblock is on its way to the service.
inline constexpr char kRosterStillSendingText[] = "Still sending";

class TWCourseRosterViewModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(QString activeStudentsTabViewItemTitle READ activeStudentsTabViewItemTitle NOTIFY stateChanged)
    Q_PROPERTY(
        QString removedStudentsTabViewItemTitle READ removedStudentsTabViewItemTitle NOTIFY stateChanged)
    Q_PROPERTY(bool isActiveStudentsTabSelected READ isActiveStudentsTabSelected WRITE
            setIsActiveStudentsTabSelected NOTIFY stateChanged)
    Q_PROPERTY(bool isRemovedStudentsTabSelected READ isRemovedStudentsTabSelected WRITE
            setIsRemovedStudentsTabSelected NOTIFY stateChanged)
    Q_PROPERTY(QString activateRemoveButtonTitle READ activateRemoveButtonTitle NOTIFY stateChanged)
    Q_PROPERTY(int checkboxTableColumnHeaderButtonState READ checkboxTableColumnHeaderButtonState WRITE
            setCheckboxTableColumnHeaderButtonState NOTIFY stateChanged)
    Q_PROPERTY(bool isProgressIndicatorHidden READ isProgressIndicatorHidden NOTIFY stateChanged)
    Q_PROPERTY(bool isBlockingOverlayHidden READ isBlockingOverlayHidden NOTIFY stateChanged)
    Q_PROPERTY(
        int networkRequestCount READ networkRequestCount WRITE setNetworkRequestCount NOTIFY stateChanged)
    Q_PROPERTY(bool isActivateRemoveButtonEnabled READ isActivateRemoveButtonEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool isStillSending READ isStillSending NOTIFY stateChanged)
    Q_PROPERTY(bool isAttendanceSessionActive READ isAttendanceSessionActive WRITE
            setIsAttendanceSessionActive NOTIFY stateChanged)
public:
    enum Column {
        CheckboxColumn,
        NameColumn,
        EmailColumn,
        StudentIdColumn,
        ClickerIdColumn,
        ClickerConflictColumn,
        StatusColumn,
        ColumnCount
    };
    enum Role { ConflictIconHiddenRole = Qt::UserRole + 1 };

    // The resolver gives the credentialed facade that blocking goes over.
    explicit TWCourseRosterViewModel(TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWCourseRosterViewModel() override;

    // ---- The table ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A check box set through the table is one row's check box.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Sorts the rows on show by the column's text, then puts every unregistered row after the others,
    // keeping the order within each group. The check-box and conflict columns do not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    static bool isSortableColumn(int column);

    // ---- From the dashboard ----
    // Rebuilds every row from the roster, posts "updateTabViewDisplay" then "sortNameColumn". A student
    // a block or an unblock still on its way is about shows as that change asked.
    void setupActiveAndRemovedStudentsWithRoster(const KeloRosterPtr &roster, const QString &courseId);

    // ---- From the view ----
    void setIsActiveStudentsTabSelected(bool selected);
    void setIsRemovedStudentsTabSelected(bool selected);
    // The header check box: every row on show takes the state.
    void setupAdapterCheckboxStatesWithState(int state);
    // One row (its index among the rows on show).
    void setupAdapterCheckboxStateWithState(int state, int index);
    void updateActivateRemoveButtonEnabledState();
    // Moves the checked students of the tab on show to the other tab at once and sends the change: the
    // roster stays usable while it is on its way (isStillSending), so that a newer change of the same
    // students (an unblock of a block not yet answered) can follow it and take it over on the service.
    // Once every change is answered the roster is asked for again; a lone refused change is taken back
    // with its checks, and any refusal is told once.
    void blockStudents();
    void unblockStudents();
    void setCheckboxTableColumnHeaderButtonState(int state);
    void setIsAttendanceSessionActive(bool active);
    void cleanup();

    // ---- Own steps ----
    // One row per participant, in order.
    static QList<TWCourseRosterTableAdapterPtr> setupWithRoster(
        const std::vector<KeloParticipantPtr> &participants);
    static TWCourseRosterTableAdapterPtr rowForParticipant(const KeloParticipantPtr &participant);
    void setActiveStudents(const QList<TWCourseRosterTableAdapterPtr> &rows);
    void setRemovedStudents(const QList<TWCourseRosterTableAdapterPtr> &rows);
    void setNetworkRequestCount(int count);
    // The ids of the checked rows, in the order shown.
    QStringList getStudentIdsWithAdapterCheckboxOnState() const;
    void handleCourseBlockingRequestDidSucceed();
    void handleCourseBlockingRequestDidFailWithMessage(const QString &message, const VantryError &error);

    // Whether the service's host can be reached, for the failure message (tests give their own).
    void setNetworkReachableCheck(std::function<bool()> check) { m_isNetworkReachable = std::move(check); }

    // ---- State ----
    const QList<TWCourseRosterTableAdapterPtr> &participants() const { return m_participants; }
    const QList<TWCourseRosterTableAdapterPtr> &activeStudents() const { return m_activeStudents; }
    const QList<TWCourseRosterTableAdapterPtr> &removedStudents() const { return m_removedStudents; }
    QString activeStudentsTabViewItemTitle() const { return m_activeStudentsTabViewItemTitle; }
    QString removedStudentsTabViewItemTitle() const { return m_removedStudentsTabViewItemTitle; }
    bool isActiveStudentsTabSelected() const { return m_isActiveStudentsTabSelected; }
    bool isRemovedStudentsTabSelected() const { return m_isRemovedStudentsTabSelected; }
    QString activateRemoveButtonTitle() const { return m_activateRemoveButtonTitle; }
    int checkboxTableColumnHeaderButtonState() const { return m_checkboxTableColumnHeaderButtonState; }
    QString courseId() const { return m_courseId; }
    bool isProgressIndicatorHidden() const { return m_isProgressIndicatorHidden; }
    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }
    int networkRequestCount() const { return m_networkRequestCount; }
    bool isActivateRemoveButtonEnabled() const { return m_isActivateRemoveButtonEnabled; }
    QString systemVersionString() const { return m_systemVersionString; }
    bool isAttendanceSessionActive() const { return m_isAttendanceSessionActive; }
    bool isStillSending() const { return !m_blockingChanges.isEmpty(); }

Q_SIGNALS:
    // Any of the properties above was set.
    void stateChanged();

private:
    void setParticipants(const QList<TWCourseRosterTableAdapterPtr> &rows);
    void changeBlocking(bool block);
    // One block or unblock as made: the students (lower-cased ids) and whether each was blocked before.
    struct BlockingChange {
        bool block = false;
        QList<QPair<QString, bool>> students;
        int headerState = 0;
        bool answered = false;
        VantryError error;
        QString message;
    };
    void blockingChangeAnswered();
    // Each row of the students shows them blocked or not, in the tab that fits; checks as given.
    void showBlocked(const QList<QPair<QString, bool>> &students, bool checked);

    TWDependencyResolver &m_resolver;
    std::function<bool()> m_isNetworkReachable;
    QList<TWCourseRosterTableAdapterPtr> m_participants;
    QList<TWCourseRosterTableAdapterPtr> m_activeStudents;
    QList<TWCourseRosterTableAdapterPtr> m_removedStudents;
    QString m_activeStudentsTabViewItemTitle;
    QString m_removedStudentsTabViewItemTitle;
    bool m_isActiveStudentsTabSelected = true;
    bool m_isRemovedStudentsTabSelected = false;
    QString m_activateRemoveButtonTitle;
    int m_checkboxTableColumnHeaderButtonState = 0;
    QString m_courseId;
    bool m_isProgressIndicatorHidden = true;
    bool m_isBlockingOverlayHidden = true;
    int m_networkRequestCount = 0;
    bool m_isActivateRemoveButtonEnabled = false;
    QString m_systemVersionString;
    bool m_isAttendanceSessionActive = false;
    // The blocks and unblocks made since the roster last settled, in the order made.
    QList<std::shared_ptr<BlockingChange>> m_blockingChanges;
    // The order last sorted by, kept when students move between the tabs.
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
