#pragma once
// The session history of the selected course: the service's sessions, one reused row each in the
// service's order, the flags that enable the panel's controls, the export of all closed sessions, and the
// deleting and ending of sessions.

#include "dashboard/TWSessionHistoryTableAdapter.h"
#include "widgets/TWStrings.h"

#include "records/PastSessionV3.h"

#include <QAbstractTableModel>
#include <QStringList>

class TWDependencyResolver;
class TWExportModel;

inline constexpr char kDidDeleteSessionNotification[] = "didDeleteSession";
inline constexpr char kDidEndSessionNotification[] = "didEndSession";
inline constexpr char kFailedToEndSessionMessage[] = "Failed to end session \"%1\"";
inline constexpr char kGradedMark[] = "\u2713";
inline constexpr char kNotGradedMark[] = "-";
// The end date as the table shows it, in the local zone, in English; other languages write their own short
// date and short time, each whole.
inline constexpr char kSessionHistoryDateFormat[] = "MMM. d, yyyy (h:mm AP)";

class TWSessionHistoryModel : public QAbstractTableModel {
    Q_OBJECT
    Q_PROPERTY(bool isExportAllButtonEnabled READ isExportAllButtonEnabled NOTIFY flagsChanged)
    Q_PROPERTY(bool isTableViewEnabled READ isTableViewEnabled NOTIFY flagsChanged)
    Q_PROPERTY(bool isExportProgressIndicatorHidden READ isExportProgressIndicatorHidden NOTIFY flagsChanged)
public:
    enum Column {
        SessionNameColumn,
        SessionTypeColumn,
        GradedColumn,
        QuestionsColumn,
        DateColumn,
        ColumnCount
    };
    // The row is the first running one: its background is tinted.
    static constexpr int InProgressTintRole = Qt::UserRole + 1;
    // What a cell shows. The name and date cells are drawn by the panel's own cell widgets, so these two
    // give no display text that would show through them.
    static constexpr int TextRole = Qt::UserRole + 2;

    explicit TWSessionHistoryModel(TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWSessionHistoryModel() override;

    const QList<PastSessionV3Ptr> &sessions() const { return m_sessions; }
    const TWSessionHistoryTableAdapterList &sessionAdapters() const { return m_sessionAdapters; }
    TWExportModel *exportModel() const { return m_exportModel; }
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }

    // Keeps the sessions and refills the rows (reusing those there are), then enables the export when
    // there is a session.
    void setSessions(const QList<PastSessionV3Ptr> &sessions);
    // True while the dashboard's own controls are disabled.
    bool isControlsEnabled() const { return m_isControlsEnabled; }
    void setIsControlsEnabled(bool disabledByDashboard);
    bool isExportAllButtonEnabled() const { return m_isExportAllButtonEnabled; }
    bool isTableViewEnabled() const { return m_isTableViewEnabled; }
    bool isExportProgressIndicatorHidden() const { return m_isExportProgressIndicatorHidden; }
    bool isAnswerAndResultsWindowVisible() const { return m_isAnswerAndResultsWindowVisible; }
    void setIsAnswerAndResultsWindowVisible(bool visible) { m_isAnswerAndResultsWindowVisible = visible; }
    bool isAttendanceSessionActive() const { return m_isAttendanceSessionActive; }
    void setIsAttendanceSessionActive(bool active) { m_isAttendanceSessionActive = active; }

    // The identifier texts of the sessions that have ended, in the service's order.
    QStringList getClosedSessionIds() const;
    // The first row in progress, or -1.
    int calculateInProgressRow() const;
    // The session of a row (matched by identifier), or null.
    PastSessionV3Ptr findSessionFromSessionsAdaptersAtIndex(int row) const;
    PastSessionV3Ptr sessionForId(const VantryID &identifier) const;
    void deleteSession(const PastSessionV3Ptr &session);
    void endSession(const PastSessionV3Ptr &session);
    void cleanup();

    static QString sessionHistoryDateText(const VantryDate &date);
    static QString gradedMark(bool graded);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the rows by the column's field; the next list puts them back in the service's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void flagsChanged();

private:
    void setupSessionsDictionary();
    void updateFlags(bool exportEnabled, bool tableEnabled);
    int rowOfIdentifier(const VantryID &identifier) const;

    TWDependencyResolver &m_resolver;
    QList<PastSessionV3Ptr> m_sessions;
    TWSessionHistoryTableAdapterList m_sessionAdapters;
    TWExportModel *m_exportModel;
    QString m_courseId;
    bool m_isControlsEnabled = false;
    bool m_isExportAllButtonEnabled = false;
    bool m_isTableViewEnabled = true;
    bool m_isExportProgressIndicatorHidden = true;
    bool m_isAnswerAndResultsWindowVisible = false;
    bool m_isAttendanceSessionActive = false;
};
