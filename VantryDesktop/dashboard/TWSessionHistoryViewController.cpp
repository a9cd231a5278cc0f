/*
 * Builds the session history panel: a collapsible banner, a title line with the export button and
 * its progress bar, and the table with widgets in its name and date cells. Those widgets carry the
 * row they were built for, so they have to be rebuilt whenever rows move, vanish or change state;
 * updateTable does this after a sort, a deletion or an ending. A click finds its session through
 * the model, asks for confirmation where needed, and leaves the request to the model. A flag in
 * the model lets one past session be open at a time, from the click until the results windows
 * report closing.
 */
#include "dashboard/TWSessionHistoryViewController.h"

#include "dashboard/DashboardLog.h"

#include "courses/TWCourseView.h"
#include "results/TWExportModel.h"
#include "widgets/TWColor.h"
#include "widgets/TWDashboardBannerViewController.h"
#include "widgets/TWIndexButton.h"
#include "widgets/TWLabel.h"
#include "widgets/TWStrings.h"

#include "alerts/AlertPresenter.h"
#include "geometry/Autoresizing.h"
#include "notifications/NotificationCenter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The resources live in a static library, where nothing would otherwise pull them in. (The macro declares a
// function, so it stays outside any namespace.)
static void initHistoryResources()
{
    Q_INIT_RESOURCE(history);
}

namespace {

// The row has to stay taller than the buttons in it: 32 less 22 leaves 5 pixels above and below,
// and the cell layouts add no vertical margin.
constexpr int kRowHeight = 32;
constexpr int kButtonSide = 22;

QString localized(const char *text)
{
    return QCoreApplication::translate("TWSessionHistoryViewController", text);
}

// The sender matters as much as the name: a click posts the clicked widget, the banner buttons
// post the panel.
void post(const char *name, QObject *sender, const QVariantMap &userInfo = {})
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), sender, userInfo);
}

// A question with a default and an alternate button.
Alert question(
    const char *message, const char *informative, const char *defaultButton, const char *alternateButton)
{
    Alert alert;
    alert.messageText = localized(message);
    alert.informativeText = localized(informative);
    // The order fixes the numbers that confirmed compares with: 0 is the default button, 1 the
    // alternate. Swapping them would reverse the meaning of both questions.
    alert.buttons = { localized(defaultButton), localized(alternateButton) };
    return alert;
}

// True when the user chose the button at index.
bool confirmed(const Alert &alert, int index)
{
    return AlertPresenter::current().runModal(alert) == index;
}

// Stores the row in the button, where the click handlers read it back; the number is right for as
// long as the row does not move. The button belongs to the given parent.
TWIndexButton *imageButton(const QString &image, const QString &toolTip, int row, QWidget *parent)
{
    auto *button = new TWIndexButton(parent);
    button->setIndex(row);
    button->setFlat(true);
    button->setIcon(QIcon(image));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setToolTip(TWLabel::plainToolTip(toolTip));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

TWSessionHistoryViewController::TWSessionHistoryViewController(
    const QRect &frame, TWDependencyResolver &resolver, QWidget *parent)
    : QWidget(parent)
    , m_model(new TWSessionHistoryModel(resolver, this))
{
    // Has to run before the icons below are loaded from the ":/history" paths.
    initHistoryResources();
    setObjectName(QStringLiteral("sessionHistoryView"));
    setGeometry(frame);
    if (parent != nullptr)
        Autoresizing::setAutoresizingMask(this, FlexibleWidth | FlexibleHeight);
    // An explicit hide survives the parent being shown, so the panel stays out of sight until its
    // owner shows it.
    setHidden(true);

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
    // The banner keeps its place in the layout but takes no height until a message needs it.
    setBannerHeight(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(20, 14, 20, 10);
    m_sessionHistoryLabel = new TWLabel(localized(kSessionHistoryTitle), header);
    m_sessionHistoryLabel->setObjectName(QStringLiteral("sessionHistoryLabel"));
    QFont titleFont = m_sessionHistoryLabel->font();
    titleFont.setPixelSize(20);
    m_sessionHistoryLabel->setFont(titleFont);
    QPalette titleColors = m_sessionHistoryLabel->palette();
    titleColors.setColor(QPalette::WindowText, TWColor::colorwithHexString(QStringLiteral("364953"), 1.0));
    m_sessionHistoryLabel->setPalette(titleColors);
    headerLayout->addWidget(m_sessionHistoryLabel);
    headerLayout->addStretch(1);
    m_exportProgressIndicator = new QProgressBar(header);
    m_exportProgressIndicator->setObjectName(QStringLiteral("exportProgressIndicator"));
    m_exportProgressIndicator->setFixedWidth(140);
    m_exportProgressIndicator->setTextVisible(false);
    // An empty range makes Qt draw a busy bar, which suits the time before the export knows its
    // extent.
    m_exportProgressIndicator->setRange(0, 0);
    headerLayout->addWidget(m_exportProgressIndicator);
    m_exportButton = new QPushButton(localized(kExportAllButtonTitle), header);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setIcon(QIcon(QStringLiteral(":/history/Export.svg")));
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportButton(); });
    headerLayout->addWidget(m_exportButton);
    layout->addWidget(header);

    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setShowGrid(false);
    // The session names are light blue: a selected row takes a pale tint, on which they stay readable,
    // rather than the style's strong blue.
    QPalette rowColors = m_tableView->palette();
    // Active and inactive are both set, so the selected row keeps its tint when the window loses
    // focus. The disabled group keeps the style's own colours.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        rowColors.setColor(
            group, QPalette::Highlight, TWColor::colorwithHexString(QStringLiteral("e3eef7"), 1.0));
        rowColors.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    m_tableView->setPalette(rowColors);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setSortingEnabled(true);
    // Enabling sorting switches the sort arrow on, so hiding it has to come after that call.
    m_tableView->horizontalHeader()->setSortIndicatorShown(false);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->setIconSize(QSize(40, 18));
    QHeaderView *columns = m_tableView->horizontalHeader();
    // The name column takes whatever width remains after the fixed ones, which use 60 + 70 + 80 +
    // 260 = 470 pixels.
    columns->setSectionResizeMode(TWSessionHistoryModel::SessionNameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(TWSessionHistoryModel::SessionTypeColumn, QHeaderView::Fixed);
    columns->setSectionResizeMode(TWSessionHistoryModel::GradedColumn, QHeaderView::Fixed);
    columns->setSectionResizeMode(TWSessionHistoryModel::QuestionsColumn, QHeaderView::Fixed);
    columns->setSectionResizeMode(TWSessionHistoryModel::DateColumn, QHeaderView::Fixed);
    m_tableView->setColumnWidth(TWSessionHistoryModel::SessionTypeColumn, 60);
    m_tableView->setColumnWidth(TWSessionHistoryModel::GradedColumn, 70);
    m_tableView->setColumnWidth(TWSessionHistoryModel::QuestionsColumn, 80);
    m_tableView->setColumnWidth(TWSessionHistoryModel::DateColumn, 260);
    // The signal's index is not used; the handler reads the table's current index, which the press
    // has already set.
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { rowDoubleClicked(); });
    // Sorting moves the rows, and their cell widgets are built for the row they sit in.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { updateTable(); });
    auto *tableBox = new QWidget(this);
    auto *tableLayout = new QVBoxLayout(tableBox);
    tableLayout->setContentsMargins(20, 0, 20, 20);
    tableLayout->addWidget(m_tableView);
    // The table box alone has a stretch factor, so it takes the spare height while the banner and
    // the title line keep theirs.
    layout->addWidget(tableBox, 1);

    connect(m_model, &TWSessionHistoryModel::flagsChanged, this, [this] { applyFlags(); });
    TWExportModel *exportModel = m_model->exportModel();
    // The value is a fraction despite its name: 0.25 becomes 250 on the bar's scale of 1000.
    connect(exportModel, &TWExportModel::progressPercentChanged, this,
        [this](double percent) { m_exportProgressIndicator->setValue(int(percent * 1000)); });
    // Switches between the busy bar, with range 0 to 0, and the scale of 1000 that the progress
    // values are multiplied for. The two thousands have to stay the same.
    connect(exportModel, &TWExportModel::progressIndeterminateChanged, this,
        [this](bool indeterminate) { m_exportProgressIndicator->setRange(0, indeterminate ? 0 : 1000); });
    createObservers();
    // The model set its flags in its own constructor, before the connection above existed, so the
    // first state has to be fetched here.
    applyFlags();
}

TWSessionHistoryViewController::~TWSessionHistoryViewController()
{
    qCDebug(lcKeloDashboard) << "session history panel released";
    // The model is a child of this widget and children are deleted after this body, so it can
    // still be reached here. Removing the observers now keeps a later notification from calling
    // into a destroyed panel.
    cleanup();
}

void TWSessionHistoryViewController::createObservers()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Registered without a sender, since the notice concerns the results windows and not this
    // panel's model.
    center.addObserver(this, QString::fromLatin1(kAllResultsWindowsDidCloseNotification), nullptr,
        [this](const Notification &) { answerAndResultsWindowWillClose(); });
    // Registered with this panel's model as the sender, the same object the model passes when it
    // posts. Both events change what a cell must show: a deletion shifts the rows below it, an
    // ending swaps the row's label and button.
    for (const char *name : { kDidDeleteSessionNotification, kDidEndSessionNotification })
        center.addObserver(
            this, QString::fromLatin1(name), m_model.data(), [this](const Notification &) { updateTable(); });
}

void TWSessionHistoryViewController::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The destructor calls this again after an earlier call by an owner, so each step has to bear
// being repeated.
void TWSessionHistoryViewController::cleanup()
{
    removeObservers();
    // The pointer is checked because the model may already be gone by the time of the call.
    if (m_model != nullptr)
        m_model->cleanup();
}

// Copies all three flags each time, since flagsChanged does not say which one changed. The
// progress flag already means hidden, so it is passed on without being reversed.
void TWSessionHistoryViewController::applyFlags()
{
    m_exportButton->setEnabled(m_model->isExportAllButtonEnabled());
    m_tableView->setEnabled(m_model->isTableViewEnabled());
    m_exportProgressIndicator->setHidden(m_model->isExportProgressIndicatorHidden());
}

// ---- Feeding from the dashboard ----

void TWSessionHistoryViewController::updateSessions(const QList<PastSessionV3Ptr> &sessions)
{
    m_model->setSessions(sessions);
}

void TWSessionHistoryViewController::updateTable()
{
    // Makes new widgets for every row instead of adjusting the old ones. The table takes ownership
    // of each and deletes the one it replaces, so a pointer to a cell's button must not be kept
    // across this call. A refill by setSessions emits dataChanged, which is not connected here, so
    // the widgets follow the new rows once this runs.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        m_tableView->setIndexWidget(
            m_model->index(row, TWSessionHistoryModel::SessionNameColumn), makeNameCell(row));
        m_tableView->setIndexWidget(
            m_model->index(row, TWSessionHistoryModel::DateColumn), makeDateCell(row));
    }
    m_tableView->viewport()->update();
}

void TWSessionHistoryViewController::updateIsControlsEnabled(bool disabledByDashboard)
{
    // True locks the panel here as well; the result comes back through flagsChanged and
    // applyFlags.
    m_model->setIsControlsEnabled(disabledByDashboard);
}

void TWSessionHistoryViewController::updateCourseId(const QString &courseId)
{
    m_model->setCourseId(courseId);
}

// The row must exist, as the adapter is fetched without a check. The cell is made without a parent
// because the table adopts it in updateTable.
QWidget *TWSessionHistoryViewController::makeNameCell(int row)
{
    const TWSessionHistoryTableAdapterPtr adapter = m_model->sessionAdapters().at(row);
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 0, 4, 0);
    // The name is drawn by this button, so the model gives no display text for the column.
    auto *button = new TWIndexButton(adapter->sessionName(), cell);
    button->setObjectName(QStringLiteral("sessionNameButton"));
    button->setIndex(row);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("text-align: left; border: none; padding: 0;"));
    QPalette colors = button->palette();
    colors.setColor(QPalette::ButtonText,
        adapter->isInProgress() ? QColor(Qt::black) : TWColor::courseSessionHistorySessionNameColor());
    button->setPalette(colors);
    // A running session has no past to open.
    if (!adapter->isInProgress()) {
        button->setCursor(Qt::PointingHandCursor);
        // Left unconnected for a running session, which makes its name look and act like plain
        // text.
        connect(button, &QPushButton::clicked, this,
            [this, button] { sessionNameClicked(int(button->index())); });
    }
    layout->addWidget(button, 1);
    return cell;
}

// Builds both labels and both buttons for any row and then hides the pair that does not apply. A
// finished row shows its end date and the delete button, a running one the progress label and the
// end button.
QWidget *TWSessionHistoryViewController::makeDateCell(int row)
{
    const TWSessionHistoryTableAdapterPtr adapter = m_model->sessionAdapters().at(row);
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 0, 8, 0);
    auto *date = new TWLabel(cell);
    date->setObjectName(QStringLiteral("dateLabel"));
    auto *inProgress = new TWLabel(localized(kInProgressLabel), cell);
    inProgress->setObjectName(QStringLiteral("inProgressLabel"));
    QFont italic = inProgress->font();
    italic.setItalic(true);
    inProgress->setFont(italic);
    auto *deleteButton
        = imageButton(QStringLiteral(":/history/DeleteSession.svg"), localized("Delete Session"), row, cell);
    deleteButton->setObjectName(QStringLiteral("deleteSessionButton"));
    auto *endButton
        = imageButton(QStringLiteral(":/history/EndSession.svg"), localized("End Session"), row, cell);
    endButton->setObjectName(QStringLiteral("endSessionButton"));
    // The local variable hides the member function of the same name, so the call needs "this->".
    // The row is read from the button when it is clicked.
    connect(deleteButton, &QPushButton::clicked, this,
        [this, deleteButton] { this->deleteButton(int(deleteButton->index())); });
    connect(
        endButton, &QPushButton::clicked, this, [this, endButton] { endSession(int(endButton->index())); });
    const bool running = adapter->isInProgress();
    // A running row's end date is not its session's, so the text is left empty as well as hidden.
    if (!running)
        date->setText(TWSessionHistoryModel::sessionHistoryDateText(adapter->endDate()));
    date->setHidden(running);
    inProgress->setHidden(!running);
    // Hiding the button is what keeps a running session from being deleted here: it has to be
    // ended first, after which the rebuilt cell offers deletion.
    deleteButton->setHidden(running);
    endButton->setHidden(!running);
    layout->addWidget(date);
    layout->addWidget(inProgress);
    layout->addStretch(1);
    layout->addWidget(deleteButton);
    layout->addWidget(endButton);
    return cell;
}

template <typename Widget>
Widget *TWSessionHistoryViewController::cellChild(int row, int column, const char *name) const
{
    // A row out of range gives an invalid index, for which the table has no widget, so the result
    // is null. It is also null before updateTable has built the cell.
    QWidget *cell = m_tableView->indexWidget(m_model->index(row, column));
    // The lookup goes by object name, so the names given in makeNameCell and makeDateCell have to
    // match the ones asked for below.
    return cell != nullptr ? cell->findChild<Widget *>(QString::fromLatin1(name)) : nullptr;
}

TWIndexButton *TWSessionHistoryViewController::sessionNameButton(int row) const
{
    return cellChild<TWIndexButton>(row, TWSessionHistoryModel::SessionNameColumn, "sessionNameButton");
}

QLabel *TWSessionHistoryViewController::dateLabel(int row) const
{
    return cellChild<QLabel>(row, TWSessionHistoryModel::DateColumn, "dateLabel");
}

QLabel *TWSessionHistoryViewController::inProgressLabel(int row) const
{
    return cellChild<QLabel>(row, TWSessionHistoryModel::DateColumn, "inProgressLabel");
}

TWIndexButton *TWSessionHistoryViewController::deleteSessionButton(int row) const
{
    return cellChild<TWIndexButton>(row, TWSessionHistoryModel::DateColumn, "deleteSessionButton");
}

TWIndexButton *TWSessionHistoryViewController::endSessionButton(int row) const
{
    return cellChild<TWIndexButton>(row, TWSessionHistoryModel::DateColumn, "endSessionButton");
}

// ---- Banners ----

int TWSessionHistoryViewController::bannerHeight() const
{
    // A fixed height sets the minimum and maximum alike, so the maximum returns the last height
    // set, even before the layout has run.
    return m_bannerView->maximumHeight();
}

void TWSessionHistoryViewController::setBannerHeight(int height)
{
    m_bannerView->setFixedHeight(height);
}

// Replaces the contents alone. The callers set the height and the hidden state themselves, and all
// messages share this one banner, so the latest call wins.
void TWSessionHistoryViewController::updateBanner(const QString &labelText, const QString &buttonText,
    const QColor &backgroundColor, std::function<void()> action)
{
    m_bannerViewController->updateLabelText(labelText);
    m_bannerViewController->updateButtonText(buttonText);
    m_bannerViewController->updateBackgroundColor(backgroundColor);
    m_bannerViewController->updateButtonActionBlock(std::move(action));
}

void TWSessionHistoryViewController::updateIsAttendanceSessionActiveState(bool active)
{
    m_model->setIsAttendanceSessionActive(active);
    if (active)
        updateBanner(TWStrings::attendanceBannerLabel(), TWStrings::attendanceBannerButtonText(),
            TWColor::attendanceBannerBackgroundColor(),
            [this] { post(kDisplayAttendeesWindowNotification, this); });
    // The height and the hidden state are changed together; a visible banner of height 0 or a
    // hidden one with height would leave the panel looking wrong.
    setBannerHeight(active ? kDashboardBannerHeight : 0);
    // An inactive report hides whatever the banner was showing, the archived message included.
    m_bannerViewController->updateIsViewHiddenState(!active);
}

// Takes over the banner from an attendance message if one is showing; the model's attendance flag
// is not touched by this.
void TWSessionHistoryViewController::showArchivedCoursesBanner()
{
    updateBanner(TWStrings::archivedCourseBannerLabel(), TWStrings::archivedCourseBannerButtonText(),
        TWColor::archivedCourseBannerBackgroundColor(), [this] { post(kUnarchiveCourseNotification, this); });
    setBannerHeight(kDashboardBannerHeight);
    m_bannerViewController->updateIsViewHiddenState(false);
}

void TWSessionHistoryViewController::hideArchivedCoursesBanner()
{
    // Collapses the shared banner whichever message it holds. The texts and the action stay in
    // place until the next updateBanner.
    setBannerHeight(0);
    m_bannerViewController->updateIsViewHiddenState(true);
}

// ---- Actions ----

void TWSessionHistoryViewController::answerAndResultsWindowWillClose()
{
    // Reopens the way for sessionNameClicked and rowDoubleClicked, which both return early while
    // this flag is set.
    m_model->setIsAnswerAndResultsWindowVisible(false);
}

void TWSessionHistoryViewController::exportButton()
{
    // The ids come from the sessions that have ended, in the service's order and regardless of
    // sorting or selection. Progress returns through the export model's signals connected in the
    // constructor.
    m_model->exportModel()->getSupportedFormatsAndExportWithExportFilters(
        { QString::fromLatin1(kExportCategoryKelo), QString::fromLatin1(kExportCategoryLms) },
        localized(kAllSessionExportFileName), m_model->courseId(), m_model->getClosedSessionIds(),
        std::nullopt);
}

void TWSessionHistoryViewController::sessionNameClicked(int row)
{
    // One past session at a time.
    if (m_model->isAnswerAndResultsWindowVisible())
        return;
    // Set before posting, so a second click that arrives while the results are opening is turned
    // away.
    m_model->setIsAnswerAndResultsWindowVisible(true);
    // The row sent is the table's present row. After a sort it does not match a position in
    // sessions(), so a receiver has to go through the row's adapter.
    post(kCourseSessionNameWasClickedNotification, sessionNameButton(row),
        { { QString::fromLatin1(kSessionHistoryRowKey), row } });
}

void TWSessionHistoryViewController::rowDoubleClicked()
{
    const QModelIndex selected = m_tableView->currentIndex();
    const int row = selected.isValid() ? selected.row() : -1;
    // The range is checked before the adapter is fetched, and no current cell counts as row -1.
    // The open-window test matches the one in sessionNameClicked.
    if (row < 0 || row >= m_model->rowCount() || m_model->isAnswerAndResultsWindowVisible())
        return;
    // Double-clicking follows the same rule as the name button, which is not connected for a
    // running session.
    if (m_model->sessionAdapters().at(row)->isInProgress())
        return;
    // Shares the flag with sessionNameClicked, so opening by one route blocks the other until the
    // results windows close.
    m_model->setIsAnswerAndResultsWindowVisible(true);
    post(kCourseSessionHistoryRowWasDoubleClickedNotification, m_tableView,
        { { QString::fromLatin1(kSessionHistoryRowKey), row } });
}

Alert TWSessionHistoryViewController::deleteSessionAlert()
{
    // Button 0, the default, is the one that deletes, and deleteButton acts on that index alone.
    Alert alert = question(
        kDeleteSessionMessage, kDeleteSessionInformative, kDeleteSessionDefault, kDeleteSessionAlternate);
    // The session goes with its results and the grades given in it.
    alert.destructiveButton = 0;
    return alert;
}

// The session is the one on the row the instructor clicked, taken before the question: a reload while it is
// up refills the rows in the service's order, and the row then holds another session. The answer goes to
// that session even if it left the list meanwhile.
void TWSessionHistoryViewController::deleteButton(int row)
{
    const PastSessionV3Ptr session = m_model->findSessionFromSessionsAdaptersAtIndex(row);
    if (session == nullptr)
        return;
    // The question is modal and events go on being handled while it is up, so the panel may be
    // destroyed before the answer. The pointer then turns null, and it has to be tested after the
    // answer, hence its place on the right of the condition.
    const QPointer<TWSessionHistoryViewController> self(this);
    if (confirmed(deleteSessionAlert(), 0) && self)
        m_model->deleteSession(session);
}

void TWSessionHistoryViewController::endSession(int row)
{
    // Taken before the question for the same reason as in deleteButton: the row may hold another
    // session by the time of the answer.
    const PastSessionV3Ptr session = m_model->findSessionFromSessionsAdaptersAtIndex(row);
    if (session == nullptr)
        return;
    // Guards against the panel going away during the question. The session is ended on button 1,
    // the reverse of the deletion, where button 0 confirms.
    const QPointer<TWSessionHistoryViewController> self(this);
    // The default button keeps the session running.
    if (confirmed(
            question(kEndSessionMessage, kEndSessionInformative, kEndSessionDefault, kEndSessionAlternate), 1)
        && self)
        m_model->endSession(session);
}
