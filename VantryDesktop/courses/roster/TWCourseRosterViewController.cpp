/*
 * Builds the roster panel in code and keeps it in step with its model. The model's stateChanged
 * runs applyModelState(), which copies titles, enabled states and visibility onto the widgets,
 * while two notifications of the model make the panel reselect its tab and then sort by name. User
 * actions go the other way: tab, header and button signals end in model calls, and the model's
 * signal then refreshes the controls. The conflict icon and the banner buttons are passed on as
 * notifications instead. The constructor's order matters, since columns, header check box and
 * overlay must exist before the steps that use them.
 */
#include "courses/roster/TWCourseRosterViewController.h"

#include "courses/CoursesLog.h"
#include "courses/TWCourseView.h"
#include "courses/roster/CourseRosterNotifications.h"
#include "courses/roster/TWCourseRosterCellDelegate.h"
#include "courses/roster/TWCourseRosterViewModel.h"
#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWColor.h"
#include "widgets/TWDashboardBannerViewController.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWStrings.h"

#include "notifications/NotificationCenter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 24;
// Also the smallest width the header allows, so dragging a column narrower stops at 34 pixels.
constexpr int kCheckboxColumnWidth = 34;
constexpr int kConflictColumnWidth = 34;

void post(const char *name, QObject *sender, const QVariantMap &userInfo = {})
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), sender, userInfo);
}

} // namespace

TWCourseRosterViewController::TWCourseRosterViewController(TWDependencyResolver &resolver, QWidget *parent)
    : QWidget(parent)
    , m_model(new TWCourseRosterViewModel(resolver, this))
{
    qCDebug(lcKeloCourses) << "course roster panel made";
    setObjectName(QStringLiteral("rosterView"));
    // The handlers use the tab bar and the table, which are not made yet. That holds because the
    // model posts these two notifications when it is given a roster, not while it is constructed.
    createObservers();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bannerView = new QWidget(this);
    m_bannerView->setObjectName(QStringLiteral("bannerView"));
    auto *bannerLayout = new QVBoxLayout(m_bannerView);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    m_bannerViewController = new TWDashboardBannerViewController(m_bannerView);
    bannerLayout->addWidget(m_bannerViewController->view());
    layout->addWidget(m_bannerView);
    // The banner keeps its place in the layout but takes no room until a banner is set.
    setBannerHeight(0);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(20, 12, 20, 6);
    m_tabView = new QTabBar(bar);
    m_tabView->setObjectName(QStringLiteral("activeAndRemovedStudentsTabView"));
    m_tabView->setDrawBase(false);
    m_tabView->setExpanding(false);
    // The first addTab() makes that tab current and emits currentChanged. The signal is connected
    // further down, so tabViewDidSelect() does not run on a half-built panel.
    m_tabView->addTab(m_model->activeStudentsTabViewItemTitle());
    m_tabView->addTab(m_model->removedStudentsTabViewItemTitle());
    barLayout->addWidget(m_tabView);
    barLayout->addStretch(1);
    // The text is translated in the model's context, the one the model uses for its own texts, and
    // not in this class's.
    m_stillSendingLabel
        = new QLabel(QCoreApplication::translate("TWCourseRosterViewModel", kRosterStillSendingText), bar);
    m_stillSendingLabel->setObjectName(QStringLiteral("stillSendingLabel"));
    m_stillSendingLabel->hide();
    barLayout->addWidget(m_stillSendingLabel);
    m_activateRemoveButton = new QPushButton(bar);
    m_activateRemoveButton->setObjectName(QStringLiteral("activateRemoveButton"));
    m_activateRemoveButton->setMinimumWidth(90);
    barLayout->addWidget(m_activateRemoveButton);
    layout->addWidget(bar);

    m_tableContainerView = new QWidget(this);
    m_tableContainerView->setObjectName(QStringLiteral("tableContainerView"));
    auto *tableLayout = new QVBoxLayout(m_tableContainerView);
    tableLayout->setContentsMargins(20, 0, 20, 20);
    m_tableView = new QTableView(m_tableContainerView);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    // The model must be set before the per-column resize modes and widths below: the header has no
    // sections to apply them to until a model gives it columns.
    m_tableView->setModel(m_model);
    m_delegate = new TWCourseRosterCellDelegate(m_model, m_tableView);
    m_tableView->setItemDelegate(m_delegate);
    // Rows are neither selected nor edited in place: what the button acts on is decided by the
    // check boxes alone.
    m_tableView->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setShowGrid(false);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setWordWrap(false);
    m_tableView->setTextElideMode(Qt::ElideRight);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView *columns = m_tableView->horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(true);
    // No order until the first roster arrives (the header would mark the check-box column).
    columns->setSortIndicator(-1, Qt::AscendingOrder);
    columns->setHighlightSections(false);
    columns->setMinimumSectionSize(kCheckboxColumnWidth);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSectionResizeMode(TWCourseRosterViewModel::CheckboxColumn, QHeaderView::Fixed);
    columns->setSectionResizeMode(TWCourseRosterViewModel::ClickerConflictColumn, QHeaderView::Fixed);
    columns->setSectionResizeMode(TWCourseRosterViewModel::EmailColumn, QHeaderView::Stretch);
    m_tableView->setColumnWidth(TWCourseRosterViewModel::CheckboxColumn, kCheckboxColumnWidth);
    m_tableView->setColumnWidth(TWCourseRosterViewModel::NameColumn, 170);
    m_tableView->setColumnWidth(TWCourseRosterViewModel::StudentIdColumn, 100);
    m_tableView->setColumnWidth(TWCourseRosterViewModel::ClickerIdColumn, 150);
    m_tableView->setColumnWidth(TWCourseRosterViewModel::ClickerConflictColumn, kConflictColumnWidth);
    m_tableView->setColumnWidth(TWCourseRosterViewModel::StatusColumn, 80);
    // Connected after the indicator was cleared above, so that clearing does not arrive here as a
    // sort request. The table's own sorting stays off, and this connection carries header clicks
    // to the model.
    connect(columns, &QHeaderView::sortIndicatorChanged, this,
        [this](int column, Qt::SortOrder order) { sortIndicatorChanged(column, order); });
    // The select-all check box sits in the header of the check-box column and moves with it.
    m_headerCheckBox = new QCheckBox(columns);
    m_headerCheckBox->setObjectName(QStringLiteral("checkboxTableColumnHeaderButton"));
    m_headerCheckBox->setFocusPolicy(Qt::NoFocus);
    // clicked, unlike toggled, is not emitted by setChecked(). applyModelState() can therefore
    // mirror the model's header state without checking or unchecking every row.
    connect(m_headerCheckBox, &QCheckBox::clicked, this,
        [this](bool checked) { checkboxTableColumnHeader(checked ? 1 : 0); });
    connect(columns, &QHeaderView::sectionResized, this, [this] { placeHeaderCheckBox(); });
    connect(columns, &QHeaderView::geometriesChanged, this, [this] { placeHeaderCheckBox(); });
    // Installed once the check box exists, because the filter places it and would otherwise use a
    // null pointer.
    columns->installEventFilter(this);
    tableLayout->addWidget(m_tableView);
    layout->addWidget(m_tableContainerView, 1);

    connect(m_delegate, &TWCourseRosterCellDelegate::clickerConflictPressed, this,
        [this](int row) { clickerConflict(row); });
    connect(m_tabView, &QTabBar::currentChanged, this, [this](int index) { tabViewDidSelect(index); });
    connect(m_activateRemoveButton, &QPushButton::clicked, this, [this] { activateRemoveButton(); });
    connect(m_model, &TWCourseRosterViewModel::stateChanged, this, [this] { applyModelState(); });

    // Over everything while a request runs: the veil that keeps clicks away, and the spinner.
    m_blockingOverlay = TWBlockingOverlay::createBlockingOverlayWithFrame(rect());
    m_blockingOverlay->setObjectName(QStringLiteral("blockingOverlay"));
    m_blockingOverlay->setParent(this);
    m_progressIndicator = new TWProgressIndicatorView(this);
    m_progressIndicator->setObjectName(QStringLiteral("progressIndicator"));
    // Needs every widget above, the overlay and the spinner included, and gives them their first
    // state before any signal comes.
    applyModelState();
    placeHeaderCheckBox();
}

TWCourseRosterViewController::~TWCourseRosterViewController()
{
    qCDebug(lcKeloCourses) << "course roster panel released";
    // The handlers capture this panel, so they must be gone before its members are.
    removeObservers();
    // The table goes with the QWidget part of this panel, after this destructor: its header's last
    // geometry changes must not reach a panel that is no longer one.
    if (m_tableView != nullptr) {
        m_tableView->horizontalHeader()->removeEventFilter(this);
        m_tableView->horizontalHeader()->disconnect(this);
    }
}

void TWCourseRosterViewController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kUpdateTabViewDisplayNotification), m_model,
        [this](const Notification &) { updateTabViewDisplay(); });
    center.addObserver(this, QString::fromLatin1(kSortNameColumnNotification), m_model,
        [this](const Notification &) { sortNameColumn(); });
}

void TWCourseRosterViewController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWCourseRosterViewController::cleanup()
{
    // Stops the notifications while the panel still exists. The stateChanged connection stays, so
    // later model changes still reach the controls.
    removeObservers();
    m_model->cleanup();
}

bool TWCourseRosterViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is looked at, not consumed: the base class's answer lets the header go on to
    // handle its own resize or show.
    if (watched == m_tableView->horizontalHeader()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeHeaderCheckBox();
    return QWidget::eventFilter(watched, event);
}

// Centres the box in its header section. A box 16 pixels wide in the 34-pixel column starts (34 -
// 16) / 2 = 9 pixels from the section's left edge. The position is taken in viewport coordinates,
// so the header's scroll offset is already counted.
void TWCourseRosterViewController::placeHeaderCheckBox()
{
    const QHeaderView *columns = m_tableView->horizontalHeader();
    const QSize box = m_headerCheckBox->sizeHint();
    const int x = columns->sectionViewportPosition(TWCourseRosterViewModel::CheckboxColumn);
    const int width = columns->sectionSize(TWCourseRosterViewModel::CheckboxColumn);
    m_headerCheckBox->setGeometry(
        x + (width - box.width()) / 2, (columns->height() - box.height()) / 2, box.width(), box.height());
}

// ---- The model's state on screen ----

void TWCourseRosterViewController::applyModelState()
{
    m_tabView->setTabText(ActiveStudentsTab, m_model->activeStudentsTabViewItemTitle());
    m_tabView->setTabText(RemovedStudentsTab, m_model->removedStudentsTabViewItemTitle());
    m_activateRemoveButton->setText(m_model->activateRemoveButtonTitle());
    m_activateRemoveButton->setEnabled(m_model->isActivateRemoveButtonEnabled());
    m_headerCheckBox->setChecked(m_model->checkboxTableColumnHeaderButtonState() == 1);
    m_stillSendingLabel->setVisible(m_model->isStillSending());
    m_blockingOverlay->setHidden(m_model->isBlockingOverlayHidden());
    m_progressIndicator->setHidden(m_model->isProgressIndicatorHidden());
    // The frame is refreshed at each showing because the panel may have been resized while the
    // overlay was hidden. The spinner is raised second, or the veil would cover it.
    if (!m_model->isBlockingOverlayHidden()) {
        m_blockingOverlay->setGeometry(rect());
        m_blockingOverlay->raise();
        m_progressIndicator->raise();
    }
}

// ---- Tabs and sorting ----

void TWCourseRosterViewController::tabViewDidSelect(int index)
{
    if (index == ActiveStudentsTab || index == RemovedStudentsTab) {
        const bool active = index == ActiveStudentsTab;
        // The new tab's flag is set before the old one is cleared, so the model is not left
        // without a selected tab in between. Setting a flag also loads that tab's rows and the
        // button's title; clearing one leaves both alone.
        if (active) {
            m_model->setIsActiveStudentsTabSelected(true);
            m_model->setIsRemovedStudentsTabSelected(false);
        } else {
            m_model->setIsRemovedStudentsTabSelected(true);
            m_model->setIsActiveStudentsTabSelected(false);
        }
        // Removed students are no one's conflict and all of the same status.
        m_tableView->setColumnHidden(TWCourseRosterViewModel::StatusColumn, !active);
        m_tableView->setColumnHidden(TWCourseRosterViewModel::ClickerConflictColumn, !active);
        // The header starts unchecked in each tab, but the rows keep their own checks from an
        // earlier visit.
        m_model->setCheckboxTableColumnHeaderButtonState(0);
        placeHeaderCheckBox();
    }
    m_tableView->viewport()->update();
    // Recounted for the rows now on show: a student still checked from before turns the button on
    // again, and a tab with no checks turns it off.
    m_model->updateActivateRemoveButtonEnabledState();
}

void TWCourseRosterViewController::updateTabViewDisplay()
{
    // Titles are refreshed first, then the current tab is selected anew although its index did not
    // change, which loads the new roster's rows into the table.
    applyModelState();
    tabViewDidSelect(m_tabView->currentIndex());
}

void TWCourseRosterViewController::sortNameColumn()
{
    {
        // The header is muted and the handler called directly, so the sort runs exactly once,
        // whatever the indicator was before.
        const QSignalBlocker quiet(m_tableView->horizontalHeader());
        m_tableView->horizontalHeader()->setSortIndicator(
            TWCourseRosterViewModel::NameColumn, Qt::DescendingOrder);
    }
    sortIndicatorChanged(TWCourseRosterViewModel::NameColumn, Qt::DescendingOrder);
}

void TWCourseRosterViewController::sortIndicatorChanged(int column, Qt::SortOrder order)
{
    if (!TWCourseRosterViewModel::isSortableColumn(column)) {
        // A click on the check-box or conflict column keeps the order there is.
        const QSignalBlocker quiet(m_tableView->horizontalHeader());
        // The header has already moved its indicator to the clicked column by now, so it is put
        // back. With names in descending order, a click on the conflict column leaves the arrow on
        // the name column and the rows untouched. Without the blocker the correction would come
        // back in here as another sort signal.
        if (m_sortColumn >= 0)
            m_tableView->horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
        else
            m_tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    m_model->sort(column, order);
}

// ---- Actions ----

void TWCourseRosterViewController::activateRemoveButton()
{
    // The active flag is asked first because both flags are set for a moment during a tab change.
    if (m_model->isActiveStudentsTabSelected())
        m_model->blockStudents();
    else if (m_model->isRemovedStudentsTabSelected())
        m_model->unblockStudents();
}

void TWCourseRosterViewController::checkboxTableColumnHeader(int state)
{
    // The header's state and the rows' checks are separate in the model: the first call records
    // the one, the second changes the rows of the tab on show and the button.
    m_model->setCheckboxTableColumnHeaderButtonState(state);
    m_model->setupAdapterCheckboxStatesWithState(state);
    m_tableView->viewport()->update();
}

void TWCourseRosterViewController::clickerConflict(int row)
{
    // The row is a position in the order now on show. After a sort or a tab change the same number
    // may mean another student, so it has to be resolved at once.
    post(kCourseRosterConflictWasPressedNotification, this, { { QString::fromLatin1(kRowIndexKey), row } });
}

// ---- Banners ----

void TWCourseRosterViewController::setBannerHeight(int height)
{
    m_bannerView->setFixedHeight(height);
}

void TWCourseRosterViewController::updateBannerWithLabelText(const QString &labelText,
    const QString &buttonText, const QColor &backgroundColor, std::function<void()> buttonActionBlock)
{
    // Attendance and archived course share this one banner, so its four parts are replaced
    // together; a leftover action would run under the wrong button text.
    m_bannerViewController->updateLabelText(labelText);
    m_bannerViewController->updateButtonText(buttonText);
    m_bannerViewController->updateBackgroundColor(backgroundColor);
    m_bannerViewController->updateButtonActionBlock(std::move(buttonActionBlock));
}

void TWCourseRosterViewController::updateIsAttendanceSessionActiveState(bool active)
{
    m_model->setIsAttendanceSessionActive(active);
    // Texts and action are set just for a running session. When it ends they stay as they were,
    // and the banner is closed by its height and hidden state.
    if (active)
        updateBannerWithLabelText(TWStrings::attendanceBannerLabel(), TWStrings::attendanceBannerButtonText(),
            TWColor::attendanceBannerBackgroundColor(),
            [this] { post(kDisplayAttendeesWindowNotification, this); });
    setBannerHeight(active ? kDashboardBannerHeight : 0);
    // An inactive report hides whatever the banner was showing, the archived message included.
    m_bannerViewController->updateIsViewHiddenState(!active);
}

void TWCourseRosterViewController::showArchivedCoursesBanner()
{
    updateBannerWithLabelText(TWStrings::archivedCourseBannerLabel(),
        TWStrings::archivedCourseBannerButtonText(), TWColor::archivedCourseBannerBackgroundColor(),
        [this] { post(kUnarchiveCourseNotification, this); });
    setBannerHeight(kDashboardBannerHeight);
    m_bannerViewController->updateIsViewHiddenState(false);
}

void TWCourseRosterViewController::hideArchivedCoursesBanner()
{
    // Height and hidden state change together: hiding the contents alone would leave an empty
    // strip of fixed height above the tabs.
    setBannerHeight(0);
    m_bannerViewController->updateIsViewHiddenState(true);
}

void TWCourseRosterViewController::dashboardWindowDidResize(const QVariant &parentWindowFrame)
{
    if (!parentWindowFrame.isValid() || !parentWindowFrame.canConvert<QRect>())
        return;
    // Just the size is used, since the frame's position is in the window's terms and the spinner's
    // in the panel's: a frame at (100, 50) of 1200 x 800 gives (0, 0) with 1200 x 800.
    m_progressIndicator->setGeometry(QRect(QPoint(0, 0), parentWindowFrame.toRect().size()));
}
