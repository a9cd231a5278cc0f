/*
 * Builds a results window on first demand and keeps its widgets in step with a view model. Clicks,
 * keys and thumbnail choices first end an open entry through endEditing, then change the model's
 * question index; the changed properties come back through the bindings and set labels, buttons
 * and panes. Notifications refresh what the bindings do not carry: the strip's selection, the
 * blocking overlay and the target table's height. The widgets must exist before the bindings, and
 * the bindings before the observers. cleanup undoes the bindings and observers while the widgets
 * are still there, so the destructor runs it before deleting the window.
 */
#include "results/window/TWResultsWindowController.h"

#include "results/ResultsImages.h"
#include "results/ResultsLog.h"
#include "results/TWExportModel.h"
#include "results/TargetResponsesAdapter.h"
#include "results/general/TWGeneralAnswerResultsViewController.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/target/TWTargetResultsTableViewController.h"
#include "results/target/TWTargetResultsTableViewModel.h"
#include "results/target/TWTargetResultsViewController.h"
#include "results/window/TWCollectionCellView.h"

#include "records/TargetGradedAnswerPointV1.h"

#include "widgets/TWCollectionView.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomWindowFrameView.h"
#include "widgets/TWEditingShortcuts.h"
#include "widgets/TWKeyPanel.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWRoundedCustomTextView.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/WindowLevels.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kQuestionToolbarHeight = 34;
// Both the fixed size of a toolbar button and the size its five tinted pictures are drawn at, so
// the two change together.
constexpr QSize kToolbarButtonSize(28, 28);
// The divider is thick while the strip is open, when it can be dragged, and thin while the strip
// is hidden.
constexpr int kThickDivider = 5;
constexpr int kThinDivider = 1;
// Only the size and the y hold after the first resize: the event filter then works out x from the
// pane's width.
const QRect kGradedBadgeFrame(0, 8, 70, 20);
// The band above the response views that the badge sits in.
constexpr int kBadgeBand = 34;
// The table's column header is made 2 pixels lower than this, so header and two rows take 22 + 24
// + 24 = 70 pixels.
constexpr int kTargetTableRowHeight = 24;
constexpr int kGradedBadgeRightMargin = 12;

// Covers the whole window while a request runs: nothing under it reacts, and while the session's end
// request runs it dims the window.
class BlockingVeil : public QWidget {
public:
    // Without a system background the veil leaves what lies under it in sight, and its own
    // paintEvent decides how much white goes on top.
    explicit BlockingVeil(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }
    // An alpha of 0 makes the veil invisible, not inactive: as long as it is shown it still takes
    // the mouse.
    void setAlpha(double alpha)
    {
        m_alpha = alpha;
        update();
    }

protected:
    // Paints nothing at alpha 0, which is how the veil blocks the controls for a short request
    // without changing the window's look.
    void paintEvent(QPaintEvent *) override
    {
        if (m_alpha <= 0)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, float(m_alpha)));
    }
    // Swallows what would reach the controls under it.
    void mousePressEvent(QMouseEvent *) override { }
    // Mouse events arrive accepted, so an empty handler ends them here; the QWidget default would
    // ignore them and pass them on to the parent.
    void mouseReleaseEvent(QMouseEvent *) override { }
    void mouseDoubleClickEvent(QMouseEvent *) override { }
    void wheelEvent(QWheelEvent *) override { }

private:
    double m_alpha = 0;
};

// A plain child widget does not paint its palette's background by itself, hence the auto fill. The
// parent owns the returned widget.
QWidget *coloured(QWidget *parent, const QColor &colour)
{
    auto *view = new QWidget(parent);
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, colour);
    view->setPalette(palette);
    return view;
}

QLabel *headerLabel(QWidget *parent, int pointSize, bool bold, const QColor &colour)
{
    auto *label = new TWLabel(parent);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// Starts from an empty model and gives it the session afterwards. No widget exists yet, so nothing
// is shown until window() is called; the bindings then read whatever the model holds at that time.
TWResultsWindowController::TWResultsWindowController(
    const TWResultsSessionSourcePtr &session, bool isActiveSession, QObject *parent)
    : TWResultsWindowController(std::make_unique<TWResultsViewModel>(), isActiveSession, parent)
{
    m_model->setPollingSessionModel(session);
}

// Takes ownership of the model, which lets a compare window start from a copy of another window's
// model. A null model is replaced with an empty one, so the other methods use m_model without
// checking it.
TWResultsWindowController::TWResultsWindowController(
    std::unique_ptr<TWResultsViewModel> model, bool isActiveSession, QObject *parent)
    : QObject(parent)
    , m_model(std::move(model))
    , m_isActiveSession(isActiveSession)
{
    qCDebug(lcKeloResults) << "results window made" << this;
    if (!m_model)
        m_model = std::make_unique<TWResultsViewModel>();
}

TWResultsWindowController::~TWResultsWindowController()
{
    // Must come before the delete: it takes this controller out of the collection view and the
    // button handlers, which would otherwise still point here while the window is taken down.
    cleanup();
    delete m_window;
    qCDebug(lcKeloResults) << "results window released" << this;
}

// Builds the window at the first call. After cleanup nothing is built any more, so the result is
// null when the window was never asked for before; callers such as toggleResultsSlidePanel check
// for that.
QWidget *TWResultsWindowController::window()
{
    if (!m_window && !m_cleanedUp)
        loadWindow();
    return m_window;
}

// Creates all widgets first and connects them last. bindModel applies each current value at once,
// so the labels, panes, buttons and the message label it touches have to exist by then.
void TWResultsWindowController::loadWindow()
{
    auto *panel = new TWKeyPanel();
    // Frameless, so the system draws no title bar: the header row built below carries the title
    // and the close button.
    panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    panel->setWindowTitle(tr("Results"));
    panel->setObjectName(u"TWResultsWindow"_s);
    panel->resize(kDefaultWindowSize);
    panel->setMinimumSize(kMinimumContentSize, kMinimumContentSize);
    m_window = panel;
    WindowLevels::current().setWindowLevel(panel, kStatusWindowLevel);

    m_view = new TWCustomWindowFrameView(QRect(QPoint(0, 0), kDefaultWindowSize), panel);
    m_view->setBIsResizable(true);
    auto *windowLayout = new QVBoxLayout(panel);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(m_view);

    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *header = coloured(m_view, TWColor::masterToolbarHeaderViewCollapsedColor());
    header->setFixedHeight(kHeaderHeight);
    buildToolbar(header);
    column->addWidget(header);
    QWidget *topToolbarBottomBorder = coloured(m_view, TWColor::topSeparatorBarColor());
    topToolbarBottomBorder->setFixedHeight(1);
    column->addWidget(topToolbarBottomBorder);

    m_splitView = new QSplitter(Qt::Horizontal, m_view);
    m_splitView->setChildrenCollapsible(false);
    m_splitView->setAutoFillBackground(true);
    QPalette white = m_splitView->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_splitView->setPalette(white);
    column->addWidget(m_splitView, 1);

    m_questionImagesView = coloured(m_splitView, TWColor::masterToolbarBackground());
    auto *stripLayout = new QVBoxLayout(m_questionImagesView);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_questionImagesScrollView = new QScrollArea(m_questionImagesView);
    m_questionImagesScrollView->setFrameShape(QFrame::NoFrame);
    m_questionImagesScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_questionImagesScrollView->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_questionImagesScrollView->viewport()->setAutoFillBackground(false);
    stripLayout->addWidget(m_questionImagesScrollView);
    m_questionImagesCollectionView = new TWCollectionView;
    m_questionImagesCollectionView->setObjectName(u"questionImagesCollectionView"_s);
    // One column makes the strip a vertical list, which scrollStripToCell relies on when it moves
    // just the vertical scroll bar.
    m_questionImagesCollectionView->setDesiredNumberOfColumns(1);
    m_questionImagesScrollView->setWidget(m_questionImagesCollectionView);
    m_questionImagesCollectionView->setDataSource(this);
    m_questionImagesCollectionView->setDelegate(this);
    // The strip's width also changes without a drag of the divider, when the window or splitter is
    // laid out again; the filter catches those resizes and fits the thumbnails to them.
    m_questionImagesView->installEventFilter(this);

    QWidget *right = coloured(m_splitView, Qt::white);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    QWidget *questionToolbar = new QWidget(right);
    questionToolbar->setFixedHeight(kQuestionToolbarHeight);
    auto *questionRow = new QHBoxLayout(questionToolbar);
    questionRow->setContentsMargins(12, 0, 12, 0);
    m_numberLabel = headerLabel(questionToolbar, 12, true, QColor(0x33, 0x33, 0x33));
    m_numberLabel->setObjectName(u"questionNumberLabel"_s);
    m_typeLabel = headerLabel(questionToolbar, 11, false, QColor(0x77, 0x77, 0x77));
    m_previousButton = new QPushButton(tr("Previous"), questionToolbar);
    m_nextButton = new QPushButton(tr("Next"), questionToolbar);
    m_deleteButton = new QPushButton(tr("Delete"), questionToolbar);
    // Without click focus the buttons leave the cursor in a points field being edited.
    // previousQuestion and nextQuestion then end that entry themselves and can still stay when it
    // is refused.
    for (QPushButton *button : { m_previousButton, m_nextButton, m_deleteButton })
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_previousButton, &QPushButton::clicked, this, &TWResultsWindowController::previousQuestion);
    connect(m_nextButton, &QPushButton::clicked, this, &TWResultsWindowController::nextQuestion);
    connect(m_deleteButton, &QPushButton::clicked, this, &TWResultsWindowController::deleteQuestion);
    questionRow->addWidget(m_numberLabel);
    questionRow->addSpacing(8);
    questionRow->addWidget(m_typeLabel);
    questionRow->addStretch(1);
    questionRow->addWidget(m_previousButton);
    questionRow->addWidget(m_nextButton);
    questionRow->addSpacing(8);
    questionRow->addWidget(m_deleteButton);
    rightColumn->addWidget(questionToolbar);
    QWidget *questionToolbarTopBorder = coloured(right, TWColor::topSeparatorBarColor());
    questionToolbarTopBorder->setFixedHeight(1);
    rightColumn->addWidget(questionToolbarTopBorder);
    m_responsesView = new QWidget(right);
    rightColumn->addWidget(m_responsesView, 1);
    buildResponses(m_responsesView);
    // Shares the column with the responses view, both with stretch 1. The
    // isNoQuestionsMessageHidden binding shows one and hides the other, so the one on show gets
    // the full height.
    m_noQuestionsLabel = new TWLabel(QString::fromLatin1(kSessionHasNoQuestionsMessage), right);
    m_noQuestionsLabel->setObjectName(u"noQuestionsLabel"_s);
    m_noQuestionsLabel->setAlignment(Qt::AlignCenter);
    m_noQuestionsLabel->hide();
    rightColumn->addWidget(m_noQuestionsLabel, 1);
    m_questionToolbar = questionToolbar;

    m_splitView->addWidget(m_questionImagesView);
    m_splitView->addWidget(right);
    // With stretch 0 for the strip and 1 for the right side, a wider window gives its extra width
    // to the responses and the strip keeps its own.
    m_splitView->setStretchFactor(0, 0);
    m_splitView->setStretchFactor(1, 1);
    // Overrides the general ban on collapsing set above, for the strip alone; the responses side
    // can't be dragged to nothing.
    m_splitView->setCollapsible(0, true);
    m_questionImagesView->hide();
    m_splitView->setHandleWidth(kThinDivider);
    connect(m_splitView, &QSplitter::splitterMoved, this, [this](int position, int) {
        // The splitter has already moved when this runs, so a position out of range is put back
        // with setSizes. That call does not emit splitterMoved, so the lambda does not call
        // itself.
        const int allowed = constrainDividerPosition(position);
        if (allowed != position && m_questionImagesView->isVisible())
            m_splitView->setSizes({ allowed, std::max(0, m_splitView->width() - allowed) });
        splitViewDidResizeSubviews();
    });

    // The veil is in no layout, because it has to lie over the header and the splitter together.
    // Its geometry is set here by hand and again in windowDidResize.
    m_blockingOverlay = new BlockingVeil(m_view);
    m_blockingOverlay->setGeometry(QRect(QPoint(0, 0), kDefaultWindowSize));
    m_blockingOverlay->hide();

    panel->installEventFilter(this);
    m_responsesView->installEventFilter(this);
    // Escape and Ctrl+W leave the window as its close box does (closing goes through what leaving asks).
    TWEditingShortcuts::closeOnEscapeAndCtrlW(panel);
    // Also sets the model's move guard, so it is in place before the observers are connected and a
    // question started in the session can move the window.
    registerMoves();
    bindModel();
    createObservers();
    // The end request may already be running when the window is built, and its notification would
    // have come too early; reading the state once catches up.
    updateBlockingOverlayAlpha();
    splitViewDidResizeSubviews();
}

// Fills the header from left to right. Buttons with a plain command get an action; the strip
// button and the two share switches get a click handler instead, because their state shows
// something that lasts.
void TWResultsWindowController::buildToolbar(QWidget *header)
{
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    // Makes one button with a picture for each state, all tinted from the same image. A null
    // action leaves the button without a command, for those that get a click handler below.
    const auto make = [&](const char *picture, void (TWResultsWindowController::*action)(),
                          const QString &tip) {
        auto *button = new TWToolbarButtons(QRect(QPoint(0, 0), kToolbarButtonSize), header);
        button->setFixedSize(kToolbarButtonSize);
        const QString name = QString::fromLatin1(picture);
        button->setPrimary(ResultsImages::tinted(name, kToolbarButtonSize, QColor(0xd5, 0xdc, 0xe0)));
        button->setHover(ResultsImages::tinted(name, kToolbarButtonSize, Qt::white));
        button->setIntermediate(ResultsImages::tinted(name, kToolbarButtonSize, QColor(0x9a, 0xa7, 0xae)));
        button->setSecondary(ResultsImages::tinted(name, kToolbarButtonSize, QColor(0x7c, 0xc2, 0x2b)));
        button->setDisabled(ResultsImages::tinted(name, kToolbarButtonSize, QColor(0x6a, 0x7a, 0x83)));
        button->setToolTip(tip);
        if (action)
            button->setAction([this, action](TWToolbarButtons *) { (this->*action)(); }, this);
        return button;
    };
    m_slidePanelButton = make(kResultsSlidePanelImage, nullptr, tr("Questions"));
    // The strip's button shows whether the strip is open, whichever way the click turned it.
    m_slidePanelButton->setToolbarButtonClickHandler([this] {
        // Sets the button's state itself at its end, from the model's flag, so the picture follows
        // the strip and not the number of clicks.
        toggleResultsSlidePanel();
        return true;
    });
    m_titleLabel = headerLabel(header, 13, true, Qt::white);
    m_compareButton = make(kResultsCompareImage, &TWResultsWindowController::compare, tr("Compare"));
    m_exportButton = make(kResultsExportImage, &TWResultsWindowController::exportSession, tr("Export"));
    m_screenshotShareButton = make(kResultsShareScreenshotsImage, nullptr, tr("Share question screenshots"));
    m_screenshotShareButton->setToolbarButtonClickHandler([this] {
        // Asks the session to change the sharing and does not touch the button. The switch's state
        // arrives through the sessionScreenshotShareButtonState binding; without a session the
        // click changes nothing.
        if (m_model->pollingSessionModel())
            m_model->pollingSessionModel()->toggleSessionQuestionScreenshotsViewable();
        return true;
    });
    m_resultsShareButton = make(kResultsShareResultsImage, nullptr, tr("Share results"));
    m_resultsShareButton->setToolbarButtonClickHandler([this] {
        if (m_model->pollingSessionModel())
            m_model->pollingSessionModel()->toggleSessionResultsViewable();
        return true;
    });
    m_sessionSettingsButton = make(kResultsSessionSettingsImage,
        &TWResultsWindowController::displaySessionSettings, tr("Session settings"));
    m_closeButton = make(kResultsCloseImage, &TWResultsWindowController::close, tr("Close"));
    // Names for whole-program tests, which find the buttons as the user does, by what they are.
    m_exportButton->setObjectName(u"exportButton"_s);
    m_sessionSettingsButton->setObjectName(u"sessionSettingsButton"_s);
    m_closeButton->setObjectName(u"closeButton"_s);
    m_screenshotShareButton->setObjectName(u"screenshotShareButton"_s);
    m_resultsShareButton->setObjectName(u"resultsShareButton"_s);
    // Left of its switch, so that the switch stays where the instructor clicked it.
    const auto sendingLabel = [header](const QString &name) {
        // Made hidden; the bindings show it once the model reports a sending and its switch is on
        // show.
        QLabel *label = headerLabel(header, 11, false, Qt::white);
        label->setText(tr("Still sending"));
        label->setObjectName(name);
        label->hide();
        return label;
    };
    m_screenshotShareSendingLabel = sendingLabel(u"screenshotShareSendingLabel"_s);
    m_resultsShareSendingLabel = sendingLabel(u"resultsShareSendingLabel"_s);
    row->addWidget(m_slidePanelButton);
    row->addSpacing(6);
    row->addWidget(m_titleLabel);
    row->addStretch(1);
    for (QWidget *item : std::initializer_list<QWidget *> { m_compareButton, m_exportButton,
             m_screenshotShareSendingLabel, m_screenshotShareButton, m_resultsShareSendingLabel,
             m_resultsShareButton, m_sessionSettingsButton })
        row->addWidget(item);
    row->addSpacing(10);
    row->addWidget(m_closeButton);
}

// The three response panes lie on top of each other with no layout between them. The event filter
// gives each the whole area, and the model's hidden flags choose the one that shows.
void TWResultsWindowController::buildResponses(QWidget *responses)
{
    m_multipleChoiceResponseResultsView = new QWidget(responses);
    m_generalAnswerResultsResponseView = new QWidget(responses);
    m_targetPane = new QWidget(responses);
    m_targetResponseResultsView = new QWidget(m_targetPane);
    m_targetResultsTableContainerView = new QWidget(m_targetPane);
    // The results and the table inside the target pane are placed by layoutTargetPanes, so a
    // resize of the pane has to be noticed here.
    m_targetPane->installEventFilter(this);

    // The top margin leaves the badge free: it reaches from y 8 to 28, and the content starts at
    // 34. A taller badge needs a larger band.
    const auto fill = [](QWidget *pane, QWidget *content) {
        auto *layout = new QVBoxLayout(pane);
        layout->setContentsMargins(12, kBadgeBand, 12, 10);
        layout->addWidget(content);
    };
    m_multipleChoice = new TWMultipleChoiceResultsViewController;
    // Each view controller is given the model before its loadView, and holds it as a plain
    // pointer. The model therefore has to outlive them or at least their cleanup.
    m_multipleChoice->setResultsModel(m_model.get());
    m_multipleChoice->loadView();
    fill(m_multipleChoiceResponseResultsView, m_multipleChoice);

    m_generalAnswer = new TWGeneralAnswerResultsViewController;
    m_generalAnswer->model()->setResultsModel(m_model.get());
    m_generalAnswer->loadView();
    fill(m_generalAnswerResultsResponseView, m_generalAnswer);

    m_targetResults = new TWTargetResultsViewController;
    m_targetResults->model()->setResultsModel(m_model.get());
    m_targetResults->setParentController(this);
    m_targetResults->loadView();
    m_targetResults->createObservers();
    fill(m_targetResponseResultsView, m_targetResults);

    m_targetTable = new TWTargetResultsTableViewController;
    m_targetTable->model()->setResultsModel(m_model.get());
    m_targetTable->loadView();
    // The container's height fits the header and two rows.
    m_targetTable->tableView()->verticalHeader()->setDefaultSectionSize(kTargetTableRowHeight);
    m_targetTable->tableView()->horizontalHeader()->setFixedHeight(kTargetTableRowHeight - 2);
    // The rows in view are meant to fit the container's height, so a scroll bar would just take
    // width from the columns.
    m_targetTable->tableView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *tableLayout = new QVBoxLayout(m_targetResultsTableContainerView);
    tableLayout->setContentsMargins(12, 0, 12, kTargetTableBottomMargin);
    tableLayout->addWidget(m_targetTable);

    // The graph takes the arrow keys.
    m_multipleChoice->graphView()->setFocusPolicy(Qt::StrongFocus);
    // The graph is the first widget to have the focus in a new window, so arrow keys reach it
    // before a field is clicked.
    m_multipleChoice->graphView()->setFocus();

    QFont badgeFont = responses->font();
    badgeFont.setPointSize(11);
    // Created after the panes, with the same parent, so it starts above them; the resize branch of
    // eventFilter raises it again.
    m_gradedBadgeView = new TWRoundedCustomTextView(kGradedBadgeFrame, QString::fromLatin1(kGradedBadgeText),
        QColor::fromRgbF(0.412f, 0.667f, 0.0706f, 1.0f), Qt::white, badgeFont, 4, 4, responses);
}

// Ties each widget to a property of the model by the property's name. A name that doesn't match
// the Q_PROPERTY exactly is not noticed by the compiler, so rename both together.
void TWResultsWindowController::bindModel()
{
    TWResultsViewModel *model = m_model.get();
    const auto bind = [&](const char *key, std::function<void(const QVariant &)> apply) {
        // With Initial the function also runs once right away with the current value, so no widget
        // needs a separate first setting. The observation lasts as long as its entry in
        // m_observations, which cleanup clears.
        m_observations.push_back(observe(
            model, QString::fromLatin1(key),
            [apply](const KeyValueChange &change) { apply(change.newValue); },
            ObservingOption::New | ObservingOption::Initial));
    };
    // These helpers capture bare widget pointers. That holds because the observations are cleared
    // in cleanup, before the destructor deletes the window with its widgets.
    const auto hides
        = [](QWidget *view) { return [view](const QVariant &value) { view->setHidden(value.toBool()); }; };
    const auto enables
        = [](QWidget *view) { return [view](const QVariant &value) { view->setEnabled(value.toBool()); }; };
    bind("titleString", [this](const QVariant &value) {
        m_titleLabel->setText(value.toString());
        m_window->setWindowTitle(value.toString());
    });
    bind("selectedQuestionNumberString",
        [this](const QVariant &value) { m_numberLabel->setText(value.toString()); });
    bind("selectedQuestionTypeString",
        [this](const QVariant &value) { m_typeLabel->setText(value.toString()); });
    bind("isMultipleChoiceResponsesViewHidden", hides(m_multipleChoiceResponseResultsView));
    bind("isGeneralResponsesViewHidden", hides(m_generalAnswerResultsResponseView));
    bind("isTargetResponsesViewHidden", hides(m_targetPane));
    // Hiding the table frees its height, so the panes are laid out again for the target results to
    // take it, or to give it back.
    bind("isTargetResultsTableHidden", [this](const QVariant &value) {
        m_targetResultsTableContainerView->setHidden(value.toBool());
        layoutTargetPanes();
    });
    bind("isGradedBadgeHidden", hides(m_gradedBadgeView));
    bind("isExportButtonHidden", hides(m_exportButton));
    bind("isSessionSettingsButtonHidden", hides(m_sessionSettingsButton));
    bind("isSessionScreenshotShareButtonHidden", hides(m_screenshotShareButton));
    bind("isSessionResultsShareButtonHidden", hides(m_resultsShareButton));
    bind("isNextQuestionSelectable", enables(m_nextButton));
    bind("isPreviousQuestionSelectable", enables(m_previousButton));
    bind("isSelectedQuestionDeletable", enables(m_deleteButton));
    // The value is ignored on purpose: the overlay also depends on the session's end request, so
    // both are read together in one place.
    bind("isBlockingOverlayHidden", [this](const QVariant &) { updateBlockingOverlayAlpha(); });
    bind("sessionScreenshotShareButtonState",
        [this](const QVariant &value) { m_screenshotShareButton->setState(value.toLongLong()); });
    bind("sessionResultsShareButtonState",
        [this](const QVariant &value) { m_resultsShareButton->setState(value.toLongLong()); });
    // Shown only beside a switch on show.
    const auto sending = [model](QLabel *label, const char *sendingKey, const char *hiddenKey) {
        // Reads both properties afresh whichever of them changed. With sending true and the switch
        // hidden the label stays hidden; when the switch appears, the second key's change shows
        // it.
        return [model, label, sendingKey, hiddenKey](const QVariant &) {
            label->setVisible(model->property(sendingKey).toBool() && !model->property(hiddenKey).toBool());
        };
    };
    for (const char *key : { "isSessionScreenshotShareSending", "isSessionScreenshotShareButtonHidden" })
        bind(key,
            sending(m_screenshotShareSendingLabel, "isSessionScreenshotShareSending",
                "isSessionScreenshotShareButtonHidden"));
    for (const char *key : { "isSessionResultsShareSending", "isSessionResultsShareButtonHidden" })
        bind(key,
            sending(m_resultsShareSendingLabel, "isSessionResultsShareSending",
                "isSessionResultsShareButtonHidden"));
    // A session without questions offers nothing to change, on the window or on the service (the model
    // hides the buttons that would).
    bind("isNoQuestionsMessageHidden", [this](const QVariant &value) {
        // The property says that the message is hidden, so true stands for a session with
        // something to show, and false swaps the responses and the question toolbar for the
        // message.
        const bool empty = !value.toBool();
        m_noQuestionsLabel->setVisible(empty);
        m_responsesView->setVisible(!empty);
        m_questionToolbar->setVisible(!empty);
    });
}

// Run at the end of loadWindow. The target table's own model is the sender here, so the news of
// another window's table does not change this layout.
void TWResultsWindowController::createObservers()
{
    NotificationCenter::defaultCenter().addObserver(this,
        QString::fromLatin1(kUpdateTargetResultsUINotification), m_targetTable->model(),
        [this](const Notification &) { updateTargetResultsUI(); });
    // Has to be set before observeSession, which otherwise takes the window for one not built yet
    // and passes no senders.
    m_observing = true;
    observeSession();
    // A model can be given another session later; the senders are then worked out again for the
    // new one.
    connect(m_model.get(), &TWResultsViewModel::pollingSessionModelChanged, this,
        &TWResultsWindowController::observeSession);
}

// Works before the window exists too: the pointers are kept, observeSession finds m_observing
// false, and createObservers calls it again once the widgets are there.
void TWResultsWindowController::setCollection(QObject *collection, QObject *sessionOwner)
{
    m_collection = collection;
    m_sessionOwner = sessionOwner;
    m_model->setCollection(collection);
    observeSession();
}

// Works out the allowed senders from the present state, so it is called again after each change of
// the session or the collection. The session owner counts for the overlay's notification, the
// collection and the model for the strip's.
void TWResultsWindowController::observeSession()
{
    // Nothing before the window is built or after it is cleaned up.
    const bool observing = m_observing && !m_cleanedUp;
    // The shared pointer is kept for the length of the method, so the sender taken from it stays
    // valid while the observers are set.
    const TWResultsSessionSourcePtr source = observing ? m_model->pollingSessionModel() : nullptr;
    QObject *session = source ? source->notificationSender() : nullptr;
    QObject *collection = observing ? m_collection.data() : nullptr;
    QObject *model = observing ? m_model.get() : nullptr;
    QObject *owner = observing ? m_sessionOwner.data() : nullptr;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observeOnlyFrom(this,
        QString::fromLatin1(kUpdateQuestionImagesCollectionViewSelectionNotification),
        { session, collection, model }, [this](const Notification &) { reloadStripSelection(); });
    center.observeOnlyFrom(this, QString::fromLatin1(kUpdateBlockingOverlayAlphaNotification),
        { session, owner }, [this](const Notification &) { updateBlockingOverlayAlpha(); });
}

// Ends everything that could call back into this controller but leaves the widgets to the
// destructor. A second call returns at once, so an owner may clean up early and the destructor
// still call it.
void TWResultsWindowController::cleanup()
{
    if (m_cleanedUp)
        return;
    // Set first, so that window(), observeSession and reloadStripSelection already refuse to work
    // if one of the steps below leads back to them.
    m_cleanedUp = true;
    NotificationCenter::defaultCenter().removeObserver(this);
    // The bindings go before the controllers and the model are cleaned up, so changes the model
    // makes on its way out no longer reach the widgets.
    m_observations.clear();
    // One check covers both switches, as buildToolbar makes them together; it is null when the
    // window was never built. The same holds for the four response controllers below.
    if (m_screenshotShareButton) {
        m_screenshotShareButton->setToolbarButtonClickHandler({});
        m_resultsShareButton->setToolbarButtonClickHandler({});
    }
    if (m_questionImagesCollectionView) {
        m_questionImagesCollectionView->setDataSource(nullptr);
        m_questionImagesCollectionView->setDelegate(nullptr);
    }
    if (m_multipleChoice) {
        m_multipleChoice->cleanup();
        m_generalAnswer->cleanup();
        m_targetResults->cleanup();
        m_targetTable->cleanup();
    }
    // Last, because the response controllers hold this model by plain pointer and may still use it
    // during their own cleanup.
    m_model->cleanup();
}

// Builds the window if need be, selects the shown question in the strip, then has the model
// recompute its flags and post the refresh for the visible response view.
void TWResultsWindowController::updateState()
{
    window();
    reloadStripSelection();
    m_model->updateResultsViewModelPropertyBindings();
}

// Registers the ways this window can leave a question or reorder the rows under an entry. Each
// goes through real clicks, keys or notifications, so it meets the same handlers and the same
// endEditing as the instructor's own move.
void TWResultsWindowController::registerMoves()
{
    // Each as the instructor makes it: a click on another question's thumbnail (the strip opened first), the
    // strip's keys reached from the focused field, Next and Previous; a live window also follows a question
    // started in the session.
    TWUnsavedTextRegistry::addMove(m_window, u"the strip"_s, [this] {
        if (m_questionImagesView->isHidden())
            toggleResultsSlidePanel();
        // An index below 0 counts as 0. The click must land on another question than the shown
        // one: with question 0 shown it takes cell 1, with question 3 shown it takes cell 0.
        const quint64 shown = quint64(std::max<qint64>(m_model->selectedQuestionIndex(), 0));
        TWUnsavedTextRegistry::click(m_questionImagesCollectionView,
            m_questionImagesCollectionView->rectForCellAtIndex(shown == 0 ? 1 : 0).center());
    });
    TWUnsavedTextRegistry::addMove(m_window, u"the strip's keys"_s, [this] {
        if (m_questionImagesView->isHidden())
            toggleResultsSlidePanel();
        // Sent to the focused field and not to the strip, so the key takes the real way: the field
        // may pass it by, and the window's event filter then sees it. Without a focused widget the
        // window gets it directly.
        QWidget *focus = m_window->focusWidget() ? m_window->focusWidget() : m_window.data();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(focus, &down);
    });
    TWUnsavedTextRegistry::addMove(m_window, u"Next"_s, [this] { m_nextButton->click(); });
    TWUnsavedTextRegistry::addMove(m_window, u"Previous"_s, [this] { m_previousButton->click(); });
    // A click on the target table's Response header, again when the first one left the rows where they
    // were: the rows change places under the points fields.
    TWUnsavedTextRegistry::addMove(m_window, u"the target table's header"_s, [this] {
        QTableWidget *table = m_targetTable->tableView();
        if (!table->isVisibleTo(m_window) || table->rowCount() == 0)
            return;
        QHeaderView *header = table->horizontalHeader();
        const int column = TWTargetResultsTableViewController::ResponseColumn;
        // The middle of the Response column's header, in viewport coordinates: a section that
        // starts at 100 and is 80 wide is clicked at x 140.
        const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2.0,
            header->height() / 2.0);
        // Remembers the first row's text, to tell afterwards whether the click changed the order.
        const QString first = table->item(0, column) ? table->item(0, column)->text() : QString();
        const std::pair indicator { header->sortIndicatorSection(), header->sortIndicatorOrder() };
        // The click may ask about a refused entry and end with the window closed, so the header is
        // checked before it is read again.
        const QPointer<QHeaderView> guard(header);
        TWUnsavedTextRegistry::click(header->viewport(), at);
        // Kept by the instructor (the indicator back where it was), or gone with the window.
        if (!guard || std::pair { guard->sortIndicatorSection(), guard->sortIndicatorOrder() } == indicator)
            return;
        if (table->item(0, column) && table->item(0, column)->text() == first)
            TWUnsavedTextRegistry::click(header->viewport(), at);
    });
    // Votes arriving for the shown target picture while the table is sorted by its Votes header: enough for
    // the last row's category to turn the order round at the rebuild. The sort is one that moves no row, so
    // it asks nothing.
    TWUnsavedTextRegistry::addServiceMove(m_window, u"votes arriving"_s, [this] {
        const QList<TWTargetResultsTableAdapterPtr> rows = m_targetTable->model()->responses();
        const KeloQuestionV5Ptr question = m_model->selectedQuestion();
        const TargetDataV1Ptr data = question ? question->targetData() : nullptr;
        QTableWidget *table = m_targetTable->tableView();
        if (!data || rows.size() < 2 || !table->isVisibleTo(m_window))
            return;
        // Sorts in the order the rows already have: first row 5 votes and last row 3 gives
        // descending, 3 and 5 gives ascending. Equal votes count as descending.
        const bool descending = rows.first()->votes() >= rows.last()->votes();
        table->horizontalHeader()->setSortIndicator(TWTargetResultsTableViewController::VotesColumn,
            descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The row that has fewer votes, or the last one on a tie; it is the one that has to
        // overtake the other.
        const TWTargetResultsTableAdapterPtr &gaining = descending ? rows.last() : rows.first();
        const bool correct = gaining->identifier() == QLatin1String(kTargetScoreCorrectKey);
        std::vector<TargetGradedAnswerV1Ptr> answers = data->gradedAnswers();
        // Adds the difference plus one, since the loop also runs at 0. With 5 and 3 votes it adds
        // three answers, so 3 becomes 6 and passes 5; on a tie a single answer is enough.
        for (qint64 n = std::abs(rows.first()->votes() - rows.last()->votes()); n >= 0; --n) {
            TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
            point->setAnswerCorrect(correct);
            TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
            answer->setAnswerLocations({ point });
            answers.push_back(answer);
        }
        data->setGradedAnswers(answers);
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateTargetResultsNotification));
    });
    if (m_isActiveSession)
        TWUnsavedTextRegistry::addMove(m_window, u"a question started"_s, [this] {
            // Posted in the session's name, because the view model takes this notification from
            // its own session only.
            if (const auto session = m_model->pollingSessionModel())
                NotificationCenter::defaultCenter().post(
                    QString::fromLatin1(kOnPollingStartedNotification), session->notificationSender());
        });
    // A question started moves a live window to it: asked first, as any move is; staying keeps the question.
    m_model->setMoveGuard([this] { return endEditing(); });
    // The question shown, and the categories of the target table's rows in their order.
    TWUnsavedTextRegistry::setEdited(m_window, [this] {
        // Joins the index and the rows' identifiers into one text, such as "2 a,b" for index 2 and
        // rows a and b. A move to another question changes it, and so does a mere change of the
        // row order.
        QStringList rows;
        for (const TWTargetResultsTableAdapterPtr &row : m_targetTable->model()->responses())
            rows << row->identifier();
        return QString::number(m_model->selectedQuestionIndex()) + u' ' + rows.join(u',');
    });
}

// Reloads the thumbnails and then selects the shown question again, since a reload drops the
// selection. An index outside the cells, as with an empty session, leaves nothing selected.
void TWResultsWindowController::reloadStripSelection()
{
    if (!m_questionImagesCollectionView || m_cleanedUp)
        return;
    m_questionImagesCollectionView->reloadData();
    const qint64 index = m_model->selectedQuestionIndex();
    if (index >= 0 && quint64(index) < m_questionImagesCollectionView->numberOfCells()) {
        m_questionImagesCollectionView->deselectAllCells();
        const TWCollectionView::IndexSet wanted { quint64(index) };
        // Selecting the shown question again is no new choice.
        TWCollectionViewDelegate *delegate = m_questionImagesCollectionView->delegate();
        // With the delegate taken off, selecting the cell does not call
        // collectionViewDidSelectCellAtIndex, which would set the index and recompute the model in
        // the middle of a refresh.
        m_questionImagesCollectionView->setDelegate(nullptr);
        m_questionImagesCollectionView->selectCellsAtIndexes(wanted);
        m_questionImagesCollectionView->setDelegate(delegate);
        scrollStripToSelection();
    }
}

void TWResultsWindowController::scrollStripToSelection()
{
    // Once the strip is laid out, which a window about to be shown, a strip opening or one whose
    // thumbnails change size is not yet.
    MainQueue::async(this, [this] {
        // Read when the queued call runs, not when it was asked for: several requests in a row all
        // scroll to the question shown last. Strip and cells are checked again, as both may have
        // changed by then.
        const qint64 index = m_model->selectedQuestionIndex();
        if (m_questionImagesCollectionView && m_questionImagesView && !m_questionImagesView->isHidden()
            && index >= 0 && quint64(index) < m_questionImagesCollectionView->numberOfCells())
            scrollStripToCell(quint64(index));
    });
}

void TWResultsWindowController::toggleResultsSlidePanel()
{
    QWidget *panel = window();
    if (!panel)
        return;
    // Goes by the widget and not by the model's flag. A compare window's model can carry a copied
    // flag while its own strip is still hidden.
    const bool opening = m_questionImagesView->isHidden();
    if (opening) {
        m_model->setIsSlidePanelToggled(true);
        const double remembered = m_model->lastQuestionImagesViewWidth();
        const int width = remembered > 0 ? int(remembered) : kStripFirstWidth;
        // The window grows to the right by the strip's width; the responses keep theirs.
        const QSize grown(panel->width() + width, panel->height());
        // The minimum grows with the strip, so the responses can't be squeezed below their own
        // minimum while it is open.
        panel->setMinimumSize(kMinimumContentSize + width, kMinimumContentSize);
        panel->resize(grown);
        m_splitView->setHandleWidth(kThickDivider);
        m_questionImagesView->show();
        // Lays the window out now, so the splitter already has its new width when the sizes are
        // set.
        panel->layout()->activate();
        // Takes the thick handle, set just above, into account: a window of 600 with a strip of
        // 150 grows to 750, and the right side gets 750 - 150 - 5 = 595.
        m_splitView->setSizes({ width, std::max(0, grown.width() - width - m_splitView->handleWidth()) });
        // It opens on the question shown.
        scrollStripToSelection();
    } else {
        m_model->setIsSlidePanelToggled(false);
        // Read before hiding and kept in the model, so the next opening, or a compare window
        // copied from this one, gets the width the instructor chose.
        const int width = m_questionImagesView->width();
        m_model->setLastQuestionImagesViewWidth(width);
        m_questionImagesView->hide();
        m_splitView->setHandleWidth(kThinDivider);
        // Lowered before the resize; with the larger minimum still in force the window could not
        // shrink by the strip's full width.
        panel->setMinimumSize(kMinimumContentSize, kMinimumContentSize);
        panel->resize(std::max(kMinimumContentSize, panel->width() - width), panel->height());
        panel->layout()->activate();
    }
    splitViewDidResizeSubviews();
    m_slidePanelButton->setState(m_model->isSlidePanelToggled() ? 1 : 0);
}

// Fits thumbnails and minimum window size to the strip's present width. Reached from the divider,
// from the strip's resize events and from toggling, so it may run several times for one change; an
// unchanged width leaves the cell height as it is.
void TWResultsWindowController::splitViewDidResizeSubviews()
{
    if (!m_window)
        return;
    if (m_questionImagesView->isHidden()) {
        m_window->setMinimumSize(kMinimumContentSize, kMinimumContentSize);
        return;
    }
    const int width = m_questionImagesView->width();
    if (width > 0) {
        // Only the change of width is turned into height. Starting from 0 and 0 this gives width
        // divided by the ratio; with a ratio of 2, going from 150 to 170 adds 10. Width and height
        // in the model therefore belong together: changing one alone shifts every later height.
        const float change = float(width) - float(m_model->lastQuestionImagesViewWidth());
        const float height
            = float(m_model->questionImageCollectionViewCellHeight()) + change / kThumbnailAspectRatio;
        m_model->setQuestionImageCollectionViewCellHeight(double(height));
        m_model->setLastQuestionImagesViewWidth(width);
        m_questionImagesCollectionView->setCellSize(QSizeF(width - kThumbnailCellInset, double(height)));
        // The collection view follows the strip's width and keeps its own height, which its cells
        // determine.
        m_questionImagesCollectionView->resize(width, m_questionImagesCollectionView->height());
        // The new cell size lays the cells out again; a reload would drop the selection.
        m_questionImagesCollectionView->update();
        // Taller or shorter thumbnails move the question shown: it stays in sight.
        scrollStripToSelection();
    }
    m_window->setMinimumSize(kMinimumContentSize + width, kMinimumContentSize);
}

int TWResultsWindowController::minimumDividerPosition() const
{
    return m_questionImagesView && !m_questionImagesView->isHidden() ? kMinimumDividerPosition : 0;
}

int TWResultsWindowController::maximumDividerPosition() const
{
    if (!m_window || m_questionImagesView->isHidden())
        return 0;
    // The window's width less the responses' minimum, but no more than the fixed limit, so a
    // narrow window holds the divider back earlier.
    return std::min(m_window->width() - kMinimumContentSize, kMaximumDividerPosition);
}

int TWResultsWindowController::constrainDividerPosition(int proposed) const
{
    if (!m_questionImagesView || m_questionImagesView->isHidden())
        return 0;
    // The minimum is applied last and wins when the window is too narrow for both. With limits 100
    // and 300, a proposed 40 becomes 100 and 400 becomes 300; with a maximum of 80 the result is
    // 100.
    return std::max(minimumDividerPosition(), std::min(proposed, maximumDividerPosition()));
}

// Switches the target table between its graded and ungraded height. The model's two flags remember
// the layout applied last, so repeated notifications do nothing; both start false, so the first
// call applies one in either case.
void TWResultsWindowController::updateTargetResultsUI()
{
    const auto session = m_model->pollingSessionModel();
    if (!session)
        return;
    const auto questions = session->sortedQuestions();
    const qint64 index = m_model->selectedQuestionIndex();
    // The index can point past the end after questions were deleted, or be negative; the layout
    // then stays as it is.
    if (index < 0 || index >= qint64(questions.size()))
        return;
    const TargetResponsesAdapter adapter(questions[std::size_t(index)], session->scoreSettings());
    if (adapter.isTargetQuestionGraded() && !m_model->targetResultsUIUpdatedAfterQuestionGraded()) {
        m_model->setTargetResultsUIUpdatedAfterQuestionGraded(true);
        // The opposite flag is cleared each time, or the change back to the other layout would be
        // taken for one already made.
        m_model->setTargetResultsUIUpdatedAfterQuestionUngraded(false);
        m_targetTableHeight = kTargetTableGradedHeight;
    } else if (!adapter.isTargetQuestionGraded() && !m_model->targetResultsUIUpdatedAfterQuestionUngraded()) {
        // The flags are set even when a compare window returns below without a new height, so
        // later ungraded notifications don't overwrite the copied layout.
        m_model->setTargetResultsUIUpdatedAfterQuestionUngraded(true);
        m_model->setTargetResultsUIUpdatedAfterQuestionGraded(false);
        // A compare window keeps the layout it copied from its source.
        if (m_model->isSettingUpCompareWindow())
            return;
        m_targetTableHeight = kTargetTableUngradedHeight;
    } else {
        return;
    }
    layoutTargetPanes();
}

// Copies the height alone; the flags that go with it come with the copied model. Before the window
// is built the height is just kept, and the first resize of the pane uses it.
void TWResultsWindowController::copyTargetLayoutFrom(const TWResultsWindowController *other)
{
    if (!other)
        return;
    m_targetTableHeight = other->m_targetTableHeight;
    layoutTargetPanes();
}

// Puts the table at the bottom and gives the rest to the target results: a pane 400 high with a
// table of 70 and a margin of 10 leaves 320. isHidden asks for the table's own flag, so the result
// is right even while the whole pane is not on show.
void TWResultsWindowController::layoutTargetPanes()
{
    if (!m_targetPane)
        return;
    const QRect area = m_targetPane->rect();
    // The last row keeps the window's margin below it.
    const int table
        = m_targetResultsTableContainerView->isHidden() ? 0 : m_targetTableHeight + kTargetTableBottomMargin;
    m_targetResponseResultsView->setGeometry(0, 0, area.width(), std::max(0, area.height() - table));
    m_targetResultsTableContainerView->setGeometry(0, area.height() - table, area.width(), table);
}

// Two reasons show the overlay: the model's flag, which blocks without dimming, and the session's
// end request, which also dims. Either is enough, and both must be over before it goes.
void TWResultsWindowController::updateBlockingOverlayAlpha()
{
    if (!m_blockingOverlay)
        return;
    const auto session = m_model->pollingSessionModel();
    m_blockingOverlayAlpha = session && session->isEndSessionRequestInProgress() ? kBlockingOverlayAlpha : 0;
    // The cast holds because loadWindow creates this widget as a BlockingVeil and nothing else
    // here assigns it.
    static_cast<BlockingVeil *>(m_blockingOverlay)->setAlpha(m_blockingOverlayAlpha);
    const bool shown = !m_model->isBlockingOverlayHidden() || m_blockingOverlayAlpha > 0;
    m_blockingOverlay->setVisible(shown);
    if (shown)
        m_blockingOverlay->raise();
}

// Brings forward a window already on show; a hidden one is not opened by this.
void TWResultsWindowController::makeWindowKey()
{
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
    }
}

// Returns whether the caller may go on. With windowStays a refused entry is asked about and false
// means stay; without it no question is asked again. A window never built has no entry, so the
// answer is true.
bool TWResultsWindowController::endEditing(bool windowStays)
{
    if (!m_window)
        return true;
    // Moving on to another question leaves the entry as closing the window would: what the field takes
    // goes to its handler, what it refuses is asked about.
    if (windowStays)
        return TWUnsavedTextRegistry::mayLeave(m_window);
    // Closing: asked already on the way out; what it takes is taken while the session is still there.
    return TWUnsavedTextRegistry::endEntry(m_window) != TWUnsavedTextRegistry::Entry::Refused;
}

void TWResultsWindowController::close()
{
    if (m_closeButton)
        m_closeButton->setState(0);
    // The close event ends the entry (taken, or a refused one dropped unsent).
    if (m_window)
        m_window->close();
}

// Only announces the wish, with this controller as sender, so the receiver knows which window to
// copy.
void TWResultsWindowController::compare()
{
    // The click has turned the button's state; a command that is over at once puts it back, as the
    // other command buttons here do.
    if (m_compareButton)
        m_compareButton->setState(0);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCreateResultsWindowNotification), this);
}

// Needs a session that has both an export model and a past session record; otherwise the click
// does nothing beyond resetting the button.
void TWResultsWindowController::exportSession()
{
    if (m_exportButton)
        m_exportButton->setState(0);
    const auto session = m_model->pollingSessionModel();
    TWExportModel *exporter = session ? session->exportModel() : nullptr;
    const PastSessionV3Ptr past = session ? session->pastSession() : nullptr;
    if (!exporter || !past)
        return;
    exporter->getSupportedFormatsAndExportWithExportFilters(
        { QString::fromLatin1(kExportCategoryGradebooks), QString::fromLatin1(kExportCategoryKelo),
            QString::fromLatin1(kExportCategoryLms) },
        past->sessionName(), session->courseIdText(),
        { past->identifier() ? past->identifier()->description() : QString() }, past->dateAdded());
}

void TWResultsWindowController::displaySessionSettings()
{
    if (m_sessionSettingsButton)
        m_sessionSettingsButton->setState(0);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kShowSessionSettingsWindowNotification), this);
}

// Hands over the index in the session's sorted order and changes nothing in the window itself; the
// model follows when the session sends its news.
void TWResultsWindowController::deleteQuestion()
{
    if (const auto session = m_model->pollingSessionModel())
        session->deleteQuestion(qsizetype(m_model->selectedQuestionIndex()));
}

// The index is not checked here. The button is enabled only while the model reports a previous
// question, and a click on a disabled button does nothing; a caller from elsewhere has to keep to
// that too.
void TWResultsWindowController::previousQuestion()
{
    // A refused entry holds the move: its text and reason stay with its question.
    if (!endEditing())
        return;
    m_model->setSelectedQuestionIndex(m_model->selectedQuestionIndex() - 1);
    // Setting the index has already recomputed the model; this also moves the strip's selection to
    // the new question.
    updateState();
}

void TWResultsWindowController::nextQuestion()
{
    if (!endEditing())
        return;
    m_model->setSelectedQuestionIndex(m_model->selectedQuestionIndex() + 1);
    updateState();
}

quint64 TWResultsWindowController::numberOfCellsInCollectionView(TWCollectionView *)
{
    const auto session = m_model->pollingSessionModel();
    return session ? quint64(session->sortedQuestions().size()) : 0;
}

// Fills a recycled or new cell. The adapters and the questions are two separate lists in the same
// order, so the index is checked against each before use.
TWCollectionViewCell *TWResultsWindowController::collectionView(TWCollectionView *view, quint64 index)
{
    static const QString identifier = u"cell"_s;
    // The cast relies on the identifier: under "cell" this method hands out nothing but
    // TWCollectionCellView.
    auto *cell = static_cast<TWCollectionCellView *>(view->dequeueReusableCellWithIdentifier(identifier));
    if (!cell)
        cell = new TWCollectionCellView(identifier);
    cell->setMCollectionView(view);
    cell->setCellIndex(qint64(index));
    const auto session = m_model->pollingSessionModel();
    if (!session)
        return cell;
    const auto adapters = session->sortedResultsAdapters();
    const auto questions = session->sortedQuestions();
    if (index >= adapters.size() || !adapters[index])
        return cell;
    const ResultsAdapterPtr &adapter = adapters[index];
    // A question without a picture gets an empty image, which also removes the one a recycled cell
    // still carries.
    cell->setThumbnail(adapter->image().isNull() ? QImage() : adapter->thumbnailImage());
    cell->mTextView()->setText(adapter->questionNumberString());
    const KeloQuestionV5Ptr question = index < questions.size() ? questions[index] : nullptr;
    // Target questions are judged by the target adapter with the session's score settings, the
    // same test updateTargetResultsUI uses; the rest go by their results adapter.
    cell->setMGraded(question && question->questionType() == kQuestionTypeTarget
            ? TargetResponsesAdapter(question, session->scoreSettings()).isTargetQuestionGraded()
            : adapter->isGraded());
    return cell;
}

void TWResultsWindowController::collectionViewDidSelectCellAtIndex(TWCollectionView *, quint64 index)
{
    // A click on another question leaves the entry as Next does: a refused one is asked about, and keeping
    // it keeps the question, its thumbnail selected again. (The strip's keys asked already.)
    if (qint64(index) != m_model->selectedQuestionIndex()) {
        // Asking about a refused entry can end with the window closed and this controller deleted,
        // so no member is touched afterwards before this is checked.
        const QPointer<TWResultsWindowController> alive(this);
        if (!endEditing()) {
            if (alive)
                reloadStripSelection();
            return;
        }
        if (!alive)
            return;
    }
    // Also done for the question already shown, where nothing had to be asked; its thumbnail is
    // then just brought fully into sight.
    m_model->setSelectedQuestionIndex(qint64(index));
    scrollStripToCell(index);
}

void TWResultsWindowController::scrollStripToCell(quint64 index)
{
    // The whole thumbnail, to its last partial pixel.
    const QRect cell = m_questionImagesCollectionView->rectForCellAtIndex(index).toAlignedRect();
    // Scrolls no further than needed. With 300 pixels in view from 0 and a cell from 250 to 349,
    // the bar goes to 349 - 300 + 1 = 50. A cell taller than the view is aligned at its top, which
    // is why the smaller of the two values is taken.
    QScrollBar *bar = m_questionImagesScrollView->verticalScrollBar();
    const int shown = m_questionImagesScrollView->viewport()->height();
    if (cell.top() < bar->value())
        bar->setValue(cell.top());
    else if (cell.bottom() > bar->value() + shown - 1)
        bar->setValue(std::min(cell.top(), cell.bottom() - shown + 1));
}

// The veil has no layout to size it, so it follows the window here; then the new size is announced
// in this controller's name.
void TWResultsWindowController::windowDidResize()
{
    if (!m_window)
        return;
    m_blockingOverlay->setGeometry(0, 0, m_window->width(), m_window->height());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kResultsWindowDidResizeNotification), this);
}

// Watches the window, the strip, the responses area and the target pane. All events go on to their
// receiver afterwards, except an arrow key held back by a refused entry.
bool TWResultsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            windowDidResize();
            break;
        case QEvent::KeyPress:
            // What no control took goes on to the question strip.
            if (m_questionImagesCollectionView && !m_questionImagesView->isHidden()) {
                // An arrow there shows another question: a points entry still open (Up and Down pass a
                // field by) is ended first, for its own question, as Next ends it; a refused one holds the
                // move.
                const int key = static_cast<QKeyEvent *>(event)->key();
                // Just the arrows can change the question, so other keys reach the strip without
                // ending the entry.
                const bool moves
                    = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
                if (moves && !endEditing())
                    return true;
                m_questionImagesCollectionView->keyDown(static_cast<QKeyEvent *>(event));
            }
            break;
        case QEvent::Show:
            // The native window exists once the window is shown, so the screen can't be followed
            // earlier. The flag keeps later shows from connecting a second time, which would post
            // each change twice.
            if (QWindow *handle = m_window->windowHandle(); handle && !m_followsScreen) {
                m_followsScreen = true;
                connect(handle, &QWindow::screenChanged, this, [this] {
                    NotificationCenter::defaultCenter().post(
                        QString::fromLatin1(kResultsWindowDidChangeScreenNotification), this);
                });
            }
            break;
        case QEvent::Close:
            // The flag stops a second round: a receiver of windowWillClose may close the window
            // itself, and that inner close event must neither end the entry again nor repeat the
            // signal.
            if (!m_isClosing) {
                // However it closes (its button, the title bar, the keyboard): what is typed is taken first,
                // while the session is still there to take it.
                endEditing(false);
                m_isClosing = true;
                emit windowWillClose(this);
                m_isClosing = false;
            }
            break;
        default:
            break;
        }
    } else if (watched == m_questionImagesView && event->type() == QEvent::Resize) {
        splitViewDidResizeSubviews();
    } else if (watched == m_responsesView && event->type() == QEvent::Resize) {
        // Hidden panes are sized too, so changing the response view needs no layout of its own.
        const QRect area = m_responsesView->rect();
        for (QWidget *pane :
            { m_multipleChoiceResponseResultsView, m_generalAnswerResultsResponseView, m_targetPane })
            pane->setGeometry(area);
        // Keeps the badge at the right edge: in an area 500 wide it stands at 500 - 70 - 12 = 418.
        m_gradedBadgeView->move(
            area.width() - kGradedBadgeFrame.width() - kGradedBadgeRightMargin, kGradedBadgeFrame.y());
        m_gradedBadgeView->raise();
    } else if (watched == m_targetPane && event->type() == QEvent::Resize) {
        layoutTargetPanes();
    }
    // The base class returns false, so the watched widget still handles the event itself.
    return QObject::eventFilter(watched, event);
}
