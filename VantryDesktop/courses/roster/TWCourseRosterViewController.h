#pragma once
// The roster of the selected course inside the dashboard: two tabs (active and removed students) over one
// table with check boxes, names, e-mails, student ids, clicker ids, a conflict icon and a status; the
// Remove/Activate button for the checked rows; a banner for a running attendance session or an archived
// course. It shows its model's state and hands the instructor's actions to it.

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabBar;
class QTableView;
class TWCourseRosterCellDelegate;
class TWCourseRosterViewModel;
class TWDashboardBannerViewController;
class TWDependencyResolver;
class TWProgressIndicatorView;

class TWCourseRosterViewController : public QWidget {
    Q_OBJECT
public:
    enum Tab { ActiveStudentsTab, RemovedStudentsTab };

    explicit TWCourseRosterViewController(TWDependencyResolver &resolver, QWidget *parent = nullptr);
    ~TWCourseRosterViewController() override;

    TWCourseRosterViewModel *model() const { return m_model; }
    QTableView *tableView() const { return m_tableView; }
    QTabBar *activeAndRemovedStudentsTabView() const { return m_tabView; }
    QPushButton *activateRemoveButtonWidget() const { return m_activateRemoveButton; }
    QLabel *stillSendingLabel() const { return m_stillSendingLabel; }
    QCheckBox *checkboxTableColumnHeaderButton() const { return m_headerCheckBox; }
    TWProgressIndicatorView *progressIndicator() const { return m_progressIndicator; }
    QWidget *blockingOverlay() const { return m_blockingOverlay; }
    TWDashboardBannerViewController *bannerViewController() const { return m_bannerViewController; }
    QWidget *bannerView() const { return m_bannerView; }

    // ---- From the dashboard ----
    void updateIsAttendanceSessionActiveState(bool active);
    void showArchivedCoursesBanner();
    void hideArchivedCoursesBanner();
    // The dashboard window's frame changed (its "parentWindowFrame"); an invalid value is ignored.
    void dashboardWindowDidResize(const QVariant &parentWindowFrame);
    void cleanup();

    // ---- Actions of the controls ----
    void activateRemoveButton();
    void checkboxTableColumnHeader(int state);
    void clickerConflict(int row);
    // The tab at index was selected.
    void tabViewDidSelect(int index);

    // ---- From the model ----
    void updateTabViewDisplay();
    void sortNameColumn();

private:
    void createObservers();
    void removeObservers();
    void applyModelState();
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    void placeHeaderCheckBox();
    void setBannerHeight(int height);
    void updateBannerWithLabelText(const QString &labelText, const QString &buttonText,
        const QColor &backgroundColor, std::function<void()> buttonActionBlock);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TWCourseRosterViewModel *m_model = nullptr;
    QTabBar *m_tabView = nullptr;
    QPushButton *m_activateRemoveButton = nullptr;
    QLabel *m_stillSendingLabel = nullptr;
    QWidget *m_tableContainerView = nullptr;
    QTableView *m_tableView = nullptr;
    TWCourseRosterCellDelegate *m_delegate = nullptr;
    QCheckBox *m_headerCheckBox = nullptr;
    TWProgressIndicatorView *m_progressIndicator = nullptr;
    QWidget *m_blockingOverlay = nullptr;
    QWidget *m_bannerView = nullptr;
    TWDashboardBannerViewController *m_bannerViewController = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
