/*
 * Builds the course column and keeps its widgets in step with a view model that holds the rows,
 * the collapse flags and the button states. Course lists enter through setupCoursesTableAdapters,
 * go into the model and come back out as row adapters, drawer labels and table heights. Button and
 * overlay states reach the widgets through the model's change signals, but rows, labels and
 * heights are pushed by hand, so code that changes the rows must push all three. Clicks travel the
 * other way, ending as posts to the default NotificationCenter with the column as sender.
 */
#include "dashboard/TWDashboardLeftViewController.h"

#include "dashboard/DashboardLog.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWColor.h"
#include "widgets/TWWindowControllerBase.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The bar's layout has no vertical margins, so the 28-pixel buttons sit centred with 8 pixels
// above and below them in the 44-pixel bar.
constexpr int kButtonBarHeight = 44;
constexpr int kButtonSide = 28;
const char kDrawerHeaderTextColor[] = "7d888f";

// The drawers are built with these strings and clicks are compared against them, so both sides
// must go through the same conversion.
QString drawerId(const char *id)
{
    return QString::fromLatin1(id);
}

void fillBackground(QWidget *view, const QColor &color)
{
    // A child widget paints its palette's Window colour only while autoFillBackground is on; the
    // palette alone would leave the parent showing through.
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

// A disabled button's picture is faded, so that it reads as off on the dark column.
void fadeWhenDisabled(QPushButton *button)
{
    const QPixmap normal = button->icon().pixmap(button->iconSize());
    // size() counts device pixels, so the copy needs the same pixel ratio. A 28-unit icon at ratio
    // 2 is 56 pixels wide; with the ratio set the painter works in 28 units and the picture covers
    // the copy exactly.
    QPixmap faded(normal.size());
    faded.setDevicePixelRatio(normal.devicePixelRatio());
    // A new pixmap starts with undefined contents, so it must be cleared before anything is
    // blended onto it at 30% opacity.
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.3);
    painter.drawPixmap(0, 0, normal);
    // Painting has to end before the pixmap is handed to the icon, since a pixmap should not be
    // copied while a painter is active on it.
    painter.end();
    // icon() returns a copy, so the disabled picture takes effect only once the changed icon is
    // set back on the button. The normal picture stays as it was.
    QIcon icon = button->icon();
    icon.addPixmap(faded, QIcon::Disabled);
    button->setIcon(icon);
}

// Keeps the overlay over the whole column as the column resizes.
class OverlayFollower : public QObject {
public:
    OverlayFollower(QWidget *overlay, QObject *parent)
        : QObject(parent)
        , m_overlay(overlay)
    {
    }

protected:
    // The watched object is cast to QWidget unchecked, so install this filter on widgets only. The
    // overlay sits in no layout, which makes this the one place here that resizes it after it is
    // built.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && m_overlay != nullptr) {
            m_overlay->setGeometry(static_cast<QWidget *>(watched)->rect());
            m_overlay->raise();
        }
        // Returning false passes the resize on, so the column still lays out its own children.
        return false;
    }

private:
    // Overlay and follower are both children of the column and may be destroyed in either order;
    // the guarded pointer turns null if the overlay goes first.
    QPointer<QWidget> m_overlay;
};

} // namespace

// The order matters: buildView reads labels and collapse flags from the model, and bindModel at
// once uses the buttons and the overlay that buildView made.
TWDashboardLeftViewController::TWDashboardLeftViewController(QObject *parent)
    : QObject(parent)
    , m_model(new TWDashboardLeftViewModel(this))
{
    qCDebug(lcKeloDashboard, "%d %s %s", __LINE__, Q_FUNC_INFO, "created");
    buildView();
    bindModel();
}

TWDashboardLeftViewController::~TWDashboardLeftViewController()
{
    // The drawer controllers are children of this object, so they still exist here; QObject
    // deletes them after this body has run.
    m_activeCoursesDrawerViewController->cleanup();
    m_archivedCoursesDrawerViewController->cleanup();
    // A column that was placed in a parent belongs to that parent. The guarded pointer is null if
    // the parent has already destroyed it, so the column is deleted here only while nobody else
    // owns it.
    if (m_view != nullptr && m_view->parent() == nullptr)
        delete m_view;
}

void TWDashboardLeftViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("dashboardLeftView"));
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    fillBackground(m_view, TWColor::courseListColor());

    const QColor headerText = TWColor::colorwithHexString(QString::fromLatin1(kDrawerHeaderTextColor), 1.0);
    // The first "this" receives the drawer's clicks and the last one is the parent. The "id" entry
    // is what drawerViewWasClicked looks up in the clicked area to tell the two drawers apart.
    m_activeCoursesDrawerViewController
        = new TWCoursesDrawerViewController(m_model->activeCoursesDrawerLabelString(), this,
            m_model->isActiveDrawerCollapsed(), QColor(Qt::transparent), headerText,
            { { QStringLiteral("id"), drawerId(kActiveCoursesTableId) } }, this);
    m_archivedCoursesDrawerViewController
        = new TWCoursesDrawerViewController(m_model->archivedCoursesDrawerLabelString(), this,
            m_model->isArchivedDrawerCollapsed(), QColor(Qt::transparent), headerText,
            { { QStringLiteral("id"), drawerId(kArchivedCoursesTableId) } }, this);
    // Both table controllers must exist before the layout code below, because the table view
    // getters go straight through these pointers.
    m_activeCoursesTableViewController = new TWActiveCoursesTableViewController(this);
    m_archivedCoursesTableViewController = new TWArchivedCoursesTableViewController(this);

    auto *lists = new QWidget;
    lists->setAutoFillBackground(false);
    auto *listsLayout = new QVBoxLayout(lists);
    listsLayout->setContentsMargins(0, 8, 0, 8);
    listsLayout->setSpacing(0);
    listsLayout->addWidget(m_activeCoursesDrawerViewController->view());
    listsLayout->addWidget(getActiveCoursesTableView());
    listsLayout->addSpacing(8);
    listsLayout->addWidget(m_archivedCoursesDrawerViewController->view());
    listsLayout->addWidget(getArchivedCoursesTableView());
    // The stretch takes up spare height, so short lists stay at the top instead of spreading down
    // the column.
    listsLayout->addStretch(1);

    auto *scrollArea = new QScrollArea;
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is why no horizontal bar is needed, and
    // scrolls vertically once the fixed table heights exceed the space.
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and the content are all made transparent so that the column's
    // own background shows behind the rows.
    scrollArea->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scrollArea->setWidget(lists);

    m_separatorBarView = new QWidget;
    m_separatorBarView->setFixedHeight(1);
    fillBackground(m_separatorBarView, TWColor::separatorBarColor());

    auto *buttonBar = new QWidget;
    buttonBar->setFixedHeight(kButtonBarHeight);
    auto *buttonLayout = new QHBoxLayout(buttonBar);
    buttonLayout->setContentsMargins(10, 0, 10, 0);
    buttonLayout->setSpacing(6);
    const QRect buttonFrame(0, 0, kButtonSide, kButtonSide);
    m_addCourseButton = TWWindowControllerBase::button(
        QString(), Qt::white, QStringLiteral("DashboardLeftAddCourse"), this, [this] { addCourse(); },
        buttonFrame);
    m_deleteCourseButton = TWWindowControllerBase::button(
        QString(), Qt::white, QStringLiteral("DashboardLeftDeleteCourse"), this, [this] { deleteCourse(); },
        buttonFrame);
    m_courseSettingsButton = TWWindowControllerBase::button(
        QString(), Qt::white, QStringLiteral("DashboardLeftCourseSettings"), this, [this] { editCourse(); },
        buttonFrame);
    m_addCourseButton->setToolTip(QStringLiteral("New Course"));
    m_deleteCourseButton->setToolTip(QStringLiteral("Delete Course"));
    m_deleteCourseButton->setObjectName(QStringLiteral("deleteCourseButton"));
    m_courseSettingsButton->setToolTip(QStringLiteral("Course Settings"));
    for (QPushButton *button : { m_addCourseButton, m_deleteCourseButton, m_courseSettingsButton }) {
        button->setFixedSize(kButtonSide, kButtonSide);
        fadeWhenDisabled(button);
        buttonLayout->addWidget(button);
    }
    buttonLayout->addStretch(1);
    // The loop put all three buttons side by side. Adding the settings button again after the
    // stretch moves it to the right edge, while add and delete stay on the left. removeWidget only
    // takes it out of the layout; it remains a child of the bar.
    buttonLayout->removeWidget(m_courseSettingsButton);
    buttonLayout->addWidget(m_courseSettingsButton);

    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the scroll area stretches. In a column 600 pixels high it gets 555, after 1 for the
    // separator and 44 for the button bar.
    layout->addWidget(scrollArea, 1);
    layout->addWidget(m_separatorBarView);
    layout->addWidget(buttonBar);

    m_blockingOverlay = TWBlockingOverlay::createBlockingOverlayWithFrame(m_view->rect());
    // Reparenting comes after the layout has been filled, so the overlay is stacked above the
    // other children. setParent also hides the widget; bindModel decides whether it is shown.
    m_blockingOverlay->setParent(m_view);
    m_view->installEventFilter(new OverlayFollower(m_blockingOverlay, m_view));

    setActiveTableHeight(activeTableHeightForState());
    setArchivedTableHeight(archivedTableHeightForState());
}

void TWDashboardLeftViewController::bindModel()
{
    // One function refreshes all four states whichever signal arrives. It only reads the model, so
    // running it more often than needed does no harm.
    const auto showFlags = [this] {
        m_blockingOverlay->setVisible(!m_model->isBlockingOverlayHidden());
        m_addCourseButton->setEnabled(m_model->isAddCourseButtonEnabled());
        m_deleteCourseButton->setEnabled(m_model->isDeleteCourseButtonEnabled());
        m_courseSettingsButton->setEnabled(m_model->isEditCourseButtonEnabled());
    };
    connect(m_model, &TWDashboardLeftViewModel::isBlockingOverlayHiddenChanged, this, showFlags);
    connect(m_model, &TWDashboardLeftViewModel::isAddCourseButtonEnabledChanged, this, showFlags);
    connect(m_model, &TWDashboardLeftViewModel::isDeleteCourseButtonEnabledChanged, this, showFlags);
    connect(m_model, &TWDashboardLeftViewModel::isEditCourseButtonEnabledChanged, this, showFlags);
    // The signals report later changes only, so the starting values have to be applied once by
    // hand.
    showFlags();
}

int TWDashboardLeftViewController::activeCoursesTableViewHeight() const
{
    // setFixedHeight sets the minimum and maximum together, so the maximum gives the height the
    // table is held to even before a layout pass has run, when height() could still be the old
    // one.
    return getActiveCoursesTableView()->maximumHeight();
}

int TWDashboardLeftViewController::archivedCoursesTableViewHeight() const
{
    return getArchivedCoursesTableView()->maximumHeight();
}

void TWDashboardLeftViewController::setupCoursesTableAdapters(
    const CourseDictionaryList &activeCourses, const CourseDictionaryList &archivedCourses)
{
    // The model goes first because the labels count its rows. The heights go last, so that
    // tableHeight() is asked only after the tables have received their new adapters.
    m_model->setupCoursesTableAdapters(activeCourses, archivedCourses);
    m_activeCoursesDrawerViewController->updateLabelWithString(m_model->activeCoursesDrawerLabelString());
    m_archivedCoursesDrawerViewController->updateLabelWithString(m_model->archivedCoursesDrawerLabelString());
    m_activeCoursesTableViewController->updateAdapters(m_model->activeCoursesTableAdapters());
    m_archivedCoursesTableViewController->updateAdapters(m_model->archivedCoursesTableAdapters());
    setActiveTableHeight(activeTableHeightForState());
    setArchivedTableHeight(archivedTableHeightForState());
}

// A collapsed drawer stays collapsed: its rows must not show under a header whose arrow says closed.
void TWDashboardLeftViewController::cleanupAfterActiveCourseWasDeleted(const QString &courseId)
{
    // An id that matches no row leaves the model unchanged, and the steps below then apply the
    // same state again. Removing one of three courses leaves two rows and a label that counts 2.
    m_model->removeActiveCourse(courseId);
    m_activeCoursesTableViewController->updateAdapters(m_model->activeCoursesTableAdapters());
    setActiveTableHeight(activeTableHeightForState());
    m_activeCoursesDrawerViewController->updateLabelWithString(m_model->activeCoursesDrawerLabelString());
}

void TWDashboardLeftViewController::cleanupAfterArchiveCourseWasDeleted(const QString &courseId)
{
    m_model->removeArchivedCourse(courseId);
    m_archivedCoursesTableViewController->updateAdapters(m_model->archivedCoursesTableAdapters());
    setArchivedTableHeight(archivedTableHeightForState());
    m_archivedCoursesDrawerViewController->updateLabelWithString(m_model->archivedCoursesDrawerLabelString());
}

void TWDashboardLeftViewController::updateAttendanceAnimationIsHiddenState(
    bool hidden, const QString &courseId)
{
    m_activeCoursesTableViewController->updateAttendanceAnimationIsHiddenState(hidden, courseId);
}

void TWDashboardLeftViewController::selectActiveCoursesTableRow(qint64 row)
{
    // Selecting in one table clears the other, so the two tables together show a single current
    // course.
    m_activeCoursesTableViewController->selectRow(row);
    m_archivedCoursesTableViewController->deselect();
}

void TWDashboardLeftViewController::selectArchivedCoursesTableRow(qint64 row)
{
    m_archivedCoursesTableViewController->selectRow(row);
    m_activeCoursesTableViewController->deselect();
}

void TWDashboardLeftViewController::refreshActiveCoursesTableTable()
{
    m_activeCoursesTableViewController->refreshTable();
}

void TWDashboardLeftViewController::refreshArchivedCoursesTableTable()
{
    m_archivedCoursesTableViewController->refreshTable();
}

void TWDashboardLeftViewController::updateTableisEnabledState(bool enabled)
{
    m_activeCoursesTableViewController->updateTableisEnabledState(enabled);
    m_archivedCoursesTableViewController->updateTableisEnabledState(enabled);
}

void TWDashboardLeftViewController::updateAddCourseButtonIsEnabledState(bool enabled)
{
    // Only the model is set; the button follows through the signal wired in bindModel. A state set
    // directly on the button would be overwritten the next time any of the four flags is
    // signalled.
    m_model->setIsAddCourseButtonEnabled(enabled);
}

void TWDashboardLeftViewController::updateDeleteCourseButtonIsEnabledState(bool enabled)
{
    m_model->setIsDeleteCourseButtonEnabled(enabled);
}

void TWDashboardLeftViewController::updateEditCourseButtonIsEnabledState(bool enabled)
{
    m_model->setIsEditCourseButtonEnabled(enabled);
}

TWCustomClickableTableView *TWDashboardLeftViewController::getActiveCoursesTableView() const
{
    return m_activeCoursesTableViewController->getTableView();
}

TWCustomClickableTableView *TWDashboardLeftViewController::getArchivedCoursesTableView() const
{
    return m_archivedCoursesTableViewController->getTableView();
}

void TWDashboardLeftViewController::addCourse()
{
    // The column only announces the press and changes no rows itself. The object passed is the
    // column, which lets an observer filter by sender.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kAddCourseLeftViewButtonWasPressedNotification), this);
}

void TWDashboardLeftViewController::deleteCourse()
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kDeleteCourseButtonWasPressedNotification), this);
}

void TWDashboardLeftViewController::editCourse()
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseSettingsButtonWasPressedNotification), this);
}

void TWDashboardLeftViewController::drawerViewWasClicked(TWClickableView *clickArea)
{
    // A null click area yields a null id, which matches neither drawer. Nothing is toggled then,
    // but both states are still posted.
    const QString id
        = clickArea != nullptr ? clickArea->userInfo().value(QStringLiteral("id")).toString() : QString();
    if (id == drawerId(kActiveCoursesTableId)) {
        // The flag is flipped before the height is asked for, because activeTableHeightForState
        // reads it. toggleDrawer flips the header relative to its own state, which started from
        // the same flag, so it must run exactly once for each flip.
        m_model->setIsActiveDrawerCollapsed(!m_model->isActiveDrawerCollapsed());
        setActiveTableHeight(activeTableHeightForState());
        m_activeCoursesDrawerViewController->toggleDrawer();
    } else if (id == drawerId(kArchivedCoursesTableId)) {
        m_model->setIsArchivedDrawerCollapsed(!m_model->isArchivedDrawerCollapsed());
        setArchivedTableHeight(archivedTableHeightForState());
        m_archivedCoursesDrawerViewController->toggleDrawer();
    }
    postDrawerStates();
}

void TWDashboardLeftViewController::postDrawerStates()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Both drawers are posted after a click on either one. Observers must therefore read the
    // collapsed value they are given and not treat the notification as a flip.
    center.post(QString::fromLatin1(kActiveCoursesDrawerDidToggleNotification), this,
        { { QString::fromLatin1(kDrawerIsCollapsedKey), m_model->isActiveDrawerCollapsed() } });
    center.post(QString::fromLatin1(kArchivedCoursesDrawerDidToggleNotification), this,
        { { QString::fromLatin1(kDrawerIsCollapsedKey), m_model->isArchivedDrawerCollapsed() } });
}

void TWDashboardLeftViewController::setActiveTableHeight(int height)
{
    getActiveCoursesTableView()->setFixedHeight(height);
}

void TWDashboardLeftViewController::setArchivedTableHeight(int height)
{
    getArchivedCoursesTableView()->setFixedHeight(height);
}

int TWDashboardLeftViewController::activeTableHeightForState() const
{
    // Height 0 hides a collapsed table but keeps its rows, so expanding needs no reload. Rows that
    // change while the drawer is closed count towards the height when it opens.
    return m_model->isActiveDrawerCollapsed() ? 0 : m_activeCoursesTableViewController->tableHeight();
}

int TWDashboardLeftViewController::archivedTableHeightForState() const
{
    return m_model->isArchivedDrawerCollapsed() ? 0 : m_archivedCoursesTableViewController->tableHeight();
}
