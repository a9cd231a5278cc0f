/*
 * Runs the window that shows a quiz's questions, answers, points and feedback, and passes the
 * instructor's edits on to the session model. Clicks, arrow keys, Previous and Next all end in
 * tableView, which closes open edits, saves feedback, moves the model's index and redraws.
 * Notifications from the model redraw the graph or read the whole state again. The points fields
 * and the feedback editor each remember the id of the question they were filled for, so a late
 * edit still reaches that question after the list has changed. cleanup lets go of the model before
 * the destructor deletes the window.
 */
#include "quizzing/answers/TWQuizzingAnswersAndResultsWindowController.h"

#include "quizzing/QuizzingLog.h"
#include "quizzing/answers/QuestionTableCellView.h"
#include "quizzing/answers/TWFeedbackTextView.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/toolbar/QuizzingImages.h"

#include "frame/ApplicationNotifications.h"
#include "results/TWExportModel.h"
#include "results/UnmatchedAnswers.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWGraphViewBarChartRenderer.h"
#include "results/graph/TWTextFieldsView.h"
#include "results/window/TWResultsViewModel.h"
#include "widgets/TWColor.h"
#include "widgets/TWColoredView.h"
#include "widgets/TWCustomWindowFrameView.h"
#include "widgets/TWEditingShortcuts.h"
#include "widgets/TWLabel.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWRoundedCustomTextView.h"
#include "widgets/TWStrings.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "gateway/GatewayPort.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"
#include "records/KeloQuestionFields.h"
#include "records/KeloSessionV2.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// layoutViews works out the free space from these heights: with the two separator lines, a window
// of height h leaves h - 86 for the panes.
constexpr int kHeaderHeight = 40;
constexpr int kBottomToolbarHeight = 44;
constexpr int kQuestionToolbarHeight = 30;
constexpr int kScoreRowHeight = 30;
constexpr int kUnmatchedRowHeight = 18;
constexpr int kFeedbackHeight = 70;
constexpr int kWarningHeight = 64;
constexpr QSize kButtonSize(24, 24);

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

enum class Glyph { SlidePanel, Export, Add, Delete };

// ground: what the glyph is drawn on (the dark header, or the light question toolbar).
QPixmap glyph(Glyph kind, bool hover, QuizzingImages::Ground ground)
{
    QPixmap pixmap(kButtonSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QuizzingImages::ink(ground, hover), 2);
    painter.setPen(pen);
    const QRectF box(4, 5, 16, 14);
    switch (kind) {
    case Glyph::SlidePanel:
        painter.drawRoundedRect(box, 2, 2);
        painter.drawLine(QPointF(10, 5), QPointF(10, 19));
        break;
    case Glyph::Export:
        painter.drawLine(QPointF(12, 4), QPointF(12, 15));
        painter.drawLine(QPointF(8, 8), QPointF(12, 4));
        painter.drawLine(QPointF(16, 8), QPointF(12, 4));
        painter.drawLine(QPointF(5, 15), QPointF(5, 20));
        painter.drawLine(QPointF(5, 20), QPointF(19, 20));
        painter.drawLine(QPointF(19, 20), QPointF(19, 15));
        break;
    // A plus is an upright line and the minus of the next case, so this one falls through to it.
    case Glyph::Add:
        painter.drawLine(QPointF(12, 6), QPointF(12, 18));
        [[fallthrough]];
    case Glyph::Delete:
        painter.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    }
    return pixmap;
}

TWToolbarButtons *toolbarButton(
    const QString &name, const QPixmap &image, const QPixmap &hover, QWidget *parent)
{
    auto *button = new TWToolbarButtons(QRect(QPoint(0, 0), kButtonSize), parent);
    button->setObjectName(name);
    button->setImages(image, hover);
    return button;
}

TWColoredView *coloredView(const QString &name, const QColor &color, QWidget *parent)
{
    auto *view = new TWColoredView(parent);
    view->setObjectName(name);
    view->updateBackgroundColor(color);
    return view;
}

// A missing adapter, score table or label reads as "0", so callers can pass a null adapter.
// Trailing zeros are dropped: 2.0 becomes "2" and 2.5 stays "2.5".
QString scoreText(const QuestionAnswerAdapterPtr &adapter, const QString &label)
{
    if (!adapter || !adapter->scores() || !adapter->scores()->contains(label))
        return u"0"_s;
    return QString::number(adapter->scores()->value(label).toDouble());
}

} // namespace

TWQuizzingAnswersAndResultsWindowController::TWQuizzingAnswersAndResultsWindowController(
    TWQuizzingSessionModel *model, QuizSettingsWindowFactory settings, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_settingsFactory(std::move(settings))
{
    qCInfo(lcKeloQuizzing, "%d %s %s", __LINE__, __FILE__, "answers and results window made");
    // The views must all be created before windowDidLoad, which connects and fills them without
    // testing them for null.
    buildWindow();
    windowDidLoad();
}

TWQuizzingAnswersAndResultsWindowController::~TWQuizzingAnswersAndResultsWindowController()
{
    // Runs while m_view is still held, because it takes open entries from the window and detaches
    // the table and the graph from this controller.
    cleanup();
    m_settingsController.reset();
    // Destroying the window moves the keys out of a points field, which ends its entry: what was typed has
    // been taken above, and a window part-way through its destructor is no window to act on. With no window
    // held, every handler that reaches this controller meanwhile does nothing.
    if (QPointer<TWCustomWindowFrameView> view = std::exchange(m_view, nullptr)) {
        // Without the filter, events sent while the window is being deleted no longer reach
        // eventFilter here.
        view->removeEventFilter(this);
        delete view.data();
    }
    qCInfo(lcKeloQuizzing, "%d %s %s", __LINE__, __FILE__, "answers and results window released");
}

// The settings factory is captured by value, so the returned factory does not depend on the
// caller's copy. Each call makes a controller of its own for the model passed in.
QuizzingAnswersAndResultsWindowFactory TWQuizzingAnswersAndResultsWindowController::factory(
    QuizSettingsWindowFactory settings)
{
    return [settings](TWQuizzingSessionModel *model) -> std::unique_ptr<QuizzingAnswersAndResultsWindow> {
        return std::make_unique<TWQuizzingAnswersAndResultsWindowController>(model, settings);
    };
}

QWidget *TWQuizzingAnswersAndResultsWindowController::window() const
{
    return m_view;
}

// ---- Building ----

void TWQuizzingAnswersAndResultsWindowController::buildWindow()
{
    // The frame view has no parent, so nothing but an explicit delete frees it; the destructor
    // does that. The views below are its children or grandchildren and go with it.
    m_view = new TWCustomWindowFrameView(QRect(0, 0, kAnswersWindowWidth, kAnswersWindowHeight));
    m_view->setObjectName(key(kAnswersAndResultsWindowLayout));
    m_view->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_view->setMinimumSize(kAnswersWindowWidth, kAnswersWindowHeight);
    m_view->resize(kAnswersWindowWidth, kAnswersWindowHeight);

    m_headerView = coloredView(u"headerView"_s, TWColor::masterToolbarHeaderViewCollapsedColor(), m_view);
    m_topToolbarSeparator = coloredView(u"topToolbarSeparator"_s, TWColor::topSeparatorBarColor(), m_view);
    m_leftView = coloredView(u"leftView"_s, TWColor::masterToolbarBackground(), m_view);
    m_rightView = coloredView(u"rightView"_s, Qt::white, m_view);
    m_bottomToolbarView = coloredView(
        u"bottomToolbarView"_s, TWColor::quizzingAnswerResultsBottomToolbarBackgroundColor(), m_view);
    m_bottomToolbarSeparator
        = coloredView(u"bottomToolbarSeparator"_s, TWColor::createCourseLineColor(), m_view);

    // Top toolbar.
    // The header is dark: its buttons are drawn light, as working controls on it.
    constexpr QuizzingImages::Ground header = QuizzingImages::Dark;
    m_closeButton = toolbarButton(u"closeButton"_s,
        QuizzingImages::pixmap(QuizzingImages::Close, kButtonSize, false, header),
        QuizzingImages::pixmap(QuizzingImages::Close, kButtonSize, true, header), m_headerView);
    m_closeButton->setAction([this](TWToolbarButtons *) { closeButton(); }, this);
    m_slidePanelButton = toolbarButton(u"slidePanelButton"_s, glyph(Glyph::SlidePanel, false, header),
        glyph(Glyph::SlidePanel, true, header), m_headerView);
    m_slidePanelButton->setAction([this](TWToolbarButtons *) { slidePanelButton(); }, this);
    m_exportButton = toolbarButton(u"exportButton"_s, glyph(Glyph::Export, false, header),
        glyph(Glyph::Export, true, header), m_headerView);
    m_exportButton->setAction([this](TWToolbarButtons *) { exportButton(); }, this);
    m_settingsButton = toolbarButton(u"settingsButton"_s,
        QuizzingImages::pixmap(QuizzingImages::Settings, kButtonSize, false, header),
        QuizzingImages::pixmap(QuizzingImages::Settings, kButtonSize, true, header), m_headerView);
    // Settings gets a third picture for its disabled state, which updateControls switches on and
    // off as the model allows changes.
    m_settingsButton->setDisabled(
        QuizzingImages::disabledPixmap(QuizzingImages::Settings, kButtonSize, header));
    m_settingsButton->setAction([this](TWToolbarButtons *) { settingsButton(); }, this);
    m_exportProgressIndicator = new QProgressBar(m_headerView);
    m_exportProgressIndicator->setObjectName(u"exportProgressIndicator"_s);
    m_exportProgressIndicator->setTextVisible(false);
    m_exportProgressIndicator->hide();
    m_titleLabel = new TWLabel(m_headerView);
    m_titleLabel->setObjectName(u"titleLabel"_s);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_timeLabel = new TWLabel(m_headerView);
    m_timeLabel->setObjectName(u"timeLabel"_s);
    m_timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *label : { m_titleLabel, m_timeLabel }) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
    }

    // Left pane: the list and its add/delete toolbar.
    m_tableView = new TWHoverTableView(m_leftView);
    m_questionTableToolbarContainerView = new QWidget(m_leftView);
    m_questionTableToolbarContainerView->setObjectName(u"questionTableToolbarContainerView"_s);
    auto *addBackground = coloredView(u"questionToolbarAddButtonBackgroundView"_s,
        TWColor::quizzingAnswerResultsQuestionToolbarButtonBackgroundColor(),
        m_questionTableToolbarContainerView);
    auto *deleteBackground = coloredView(u"questionToolbarDeleteButtonBackgroundView"_s,
        TWColor::quizzingAnswerResultsQuestionToolbarButtonBackgroundColor(),
        m_questionTableToolbarContainerView);
    auto *leftEdge = coloredView(u"questionToolbarLeftEdgeView"_s, TWColor::createCourseLineColor(),
        m_questionTableToolbarContainerView);
    auto *separator = coloredView(u"questionToolbarButtonSeparatorView"_s, TWColor::createCourseLineColor(),
        m_questionTableToolbarContainerView);
    auto *buttonRightEdge = coloredView(u"questionToolbarButtonRightEdgeView"_s,
        TWColor::createCourseLineColor(), m_questionTableToolbarContainerView);
    auto *bottomEdge = coloredView(u"questionToolbarBottomEdgeView"_s,
        TWColor::quizzingAnswerResultsQuestionToolbarBottomBorderColor(),
        m_questionTableToolbarContainerView);
    // The pieces stand side by side with one-pixel lines between them. With a height of 30, the
    // left edge is x 0, the add button's square 1 to 30, the separator 31, the delete button's
    // square 32 to 61 and the right edge 62.
    leftEdge->setGeometry(0, 0, 1, kQuestionToolbarHeight);
    addBackground->setGeometry(1, 0, kQuestionToolbarHeight, kQuestionToolbarHeight);
    separator->setGeometry(1 + kQuestionToolbarHeight, 0, 1, kQuestionToolbarHeight);
    deleteBackground->setGeometry(
        2 + kQuestionToolbarHeight, 0, kQuestionToolbarHeight, kQuestionToolbarHeight);
    buttonRightEdge->setGeometry(2 + 2 * kQuestionToolbarHeight, 0, 1, kQuestionToolbarHeight);
    bottomEdge->setGeometry(0, kQuestionToolbarHeight - 1, kAnswersLeftPaneWidth, 1);
    m_addQuestionButton
        = toolbarButton(u"addQuestionButton"_s, glyph(Glyph::Add, false, QuizzingImages::Light),
            glyph(Glyph::Add, true, QuizzingImages::Light), addBackground);
    // Centres the 24-pixel button in its 30-pixel square: (30 - 24) / 2 = 3.
    m_addQuestionButton->move(3, 3);
    m_addQuestionButton->setAction([this](TWToolbarButtons *) { addQuestionButton(); }, this);
    m_deleteQuestionButton
        = toolbarButton(u"deleteQuestionButton"_s, glyph(Glyph::Delete, false, QuizzingImages::Light),
            glyph(Glyph::Delete, true, QuizzingImages::Light), deleteBackground);
    m_deleteQuestionButton->move(3, 3);
    m_deleteQuestionButton->setAction([this](TWToolbarButtons *) { deleteQuestionButton(); }, this);

    // Right pane.
    m_graphView = new TWGraphView(m_rightView);
    m_graphView->setObjectName(u"graphView"_s);
    m_answerScoresView = new TWTextFieldsView(m_rightView);
    m_answerScoresView->setObjectName(u"answerScoresView"_s);
    m_feedbackTextView = new TWFeedbackTextView(m_rightView);
    m_feedbackTextView->setPlaceholderText(u"Feedback for students"_s);
    m_feedbackMaxLengthTextfield = new TWLabel(m_rightView);
    m_feedbackMaxLengthTextfield->setObjectName(u"feedbackMaxLengthTextfield"_s);
    m_feedbackMaxLengthTextfield->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_unmatchedAnswersLabel = new TWLabel(m_rightView);
    m_unmatchedAnswersLabel->setObjectName(u"unmatchedAnswersLabel"_s);
    m_unmatchedAnswersLabel->setTextFormat(Qt::PlainText);
    m_unmatchedAnswersLabel->setAlignment(Qt::AlignCenter);
    m_unmatchedAnswersLabel->hide();
    m_noQuestionsLabel = new TWLabel(QString::fromLatin1(kSessionHasNoQuestionsMessage), m_rightView);
    m_noQuestionsLabel->setObjectName(u"noQuestionsLabel"_s);
    m_noQuestionsLabel->setAlignment(Qt::AlignCenter);
    m_noQuestionsLabel->hide();

    // The results warning, over the right pane's top.
    m_warningMessageView = coloredView(u"warningMessageView"_s, QColor(0xff, 0xf6, 0xd5), m_view);
    m_warningButtonsAndLabelContainer = new QWidget(m_warningMessageView);
    m_warningButtonsAndLabelContainer->setObjectName(u"warningButtonsAndLabelContainer"_s);
    // The size is fixed, since layoutViews centres the container by its width; 8 pixels less than
    // the bar leaves 4 above and 4 below.
    m_warningButtonsAndLabelContainer->resize(440, kWarningHeight - 8);
    auto *warningLabel = new TWLabel(
        u"Students see these grades and this feedback once you allow them to view their results."_s,
        m_warningButtonsAndLabelContainer);
    warningLabel->setWordWrap(true);
    warningLabel->setGeometry(0, 0, 440, 30);
    m_warningCheckBox = new QCheckBox(u"Don't show this again"_s, m_warningButtonsAndLabelContainer);
    m_warningCheckBox->setObjectName(u"warningMessageCheckBox"_s);
    m_warningCheckBox->setGeometry(0, 32, 300, 22);
    auto *warningButton = new QPushButton(u"OK"_s, m_warningButtonsAndLabelContainer);
    warningButton->setObjectName(u"warningMessageButton"_s);
    warningButton->setGeometry(360, 30, 80, 26);
    // Ticking the box just records the state in the model; the OK button is what calls
    // updateUserSettings.
    connect(m_warningCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_model)
            m_model->setWarningMessageCheckBoxState(checked);
    });
    connect(warningButton, &QPushButton::clicked, this,
        &TWQuizzingAnswersAndResultsWindowController::updateUserSettings);

    // Bottom toolbar.
    m_studentFeedbackButton = new QCheckBox(m_bottomToolbarView);
    m_studentFeedbackButton->setObjectName(u"studentFeedbackButton"_s);
    QFont small = m_studentFeedbackButton->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_studentFeedbackButton->setFont(small);
    // Connected to clicked and not to toggled: updateControls sets the box from the model, and
    // that must not come back here as if the instructor had pressed it.
    connect(m_studentFeedbackButton, &QCheckBox::clicked, this,
        &TWQuizzingAnswersAndResultsWindowController::studentFeedbackButton);
    m_questionNumberLabel = new TWLabel(m_bottomToolbarView);
    m_questionNumberLabel->setObjectName(u"questionNumberLabel"_s);
    m_questionNumberLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_previousButton = new QPushButton(u"Previous"_s, m_bottomToolbarView);
    m_previousButton->setObjectName(u"previousQuestionButton"_s);
    connect(m_previousButton, &QPushButton::clicked, this,
        &TWQuizzingAnswersAndResultsWindowController::previousQuestionButton);
    m_nextButton = new QPushButton(u"Next"_s, m_bottomToolbarView);
    m_nextButton->setObjectName(u"nextQuestionButton"_s);
    connect(m_nextButton, &QPushButton::clicked, this,
        &TWQuizzingAnswersAndResultsWindowController::nextQuestionButton);
}

// Connects the finished views to the model and fills them for the first time. The order counts:
// the badge exists before anything can lay out the window, the last known states are read before
// the observers are added, and the feedback is loaded before the first call of tableView, which
// saves whatever differs.
void TWQuizzingAnswersAndResultsWindowController::windowDidLoad()
{
    // 1. Level, observers, a frame the user may resize.
    m_view->setMouseTracking(true);
    WindowLevels::current().setWindowLevel(m_view, m_model ? m_model->windowLevel() : kStatusWindowLevel);
    m_view->setAutoFillBackground(true);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, TWColor::masterToolbarBackground());
    m_view->setPalette(palette);
    m_view->installEventFilter(this);
    m_view->setBIsResizable(true);
    // 2. The slide-panel button starts on; the list reports to this controller.
    m_slidePanelButton->setState(1);
    m_tableView->setCustomDelegate(this);
    m_tableView->setDataSource(this);
    // 3. The "GRADED" badge.
    QFont badgeFont = m_view->font();
    badgeFont.setPointSize(11);
    // layoutViews moves this badge without a null test, and updateGraphData below may already call
    // layoutViews, so the badge has to be made before that.
    m_gradedBadgeView = new TWRoundedCustomTextView(QRect(0, 8, 72, 20), key(kAnswersGradedBadgeText),
        QColor::fromRgbF(0.412f, 0.667f, 0.0706f, 1.0f), Qt::white, badgeFont, 4, 4, m_rightView);
    m_gradedBadgeView->setObjectName(u"gradedBadgeView"_s);
    // 4. The graph.
    auto renderer = TWGraphViewBarChartRenderer::barChartRenderer();
    // Set up while the pointer is still held here, since the next line moves it into the graph
    // view.
    renderer->graphView(m_graphView, std::optional<QColor>(Qt::transparent));
    m_graphView->setRenderer(std::move(renderer));
    m_graphView->setAllowSelection(true);
    m_graphView->setDelegate(this);
    // 5. Upper-case labels, then the counts.
    QStringList labels;
    // Upper case is for display alone. graphView turns a label back to lower case before it goes
    // to the model, and graphShouldUpdate compares in lower case.
    for (const QString &label : TWTextFieldsView::answerLabels())
        labels.append(label.toUpper());
    m_graphView->setLabels(labels);
    if (m_model) {
        // Starting values for gradedChanged and the displayChanged handler, which act on a
        // difference from the last state and would otherwise compare with a state the model never
        // had.
        m_lastGraded = m_model->isCurrentlySelectedQuestionGraded();
        m_lastSessionEndAlertHidden = m_model->isSessionEndAlertHidden();
    }
    createObservers();
    updateGraphData();
    // 6. Score fields.
    TWNumericInputFormatter *formatter = TWNumericInputFormatter::questionPointsControlFormatter(this);
    const KeloQuestionV5Ptr scored = m_model ? m_model->selectedQuestion() : nullptr;
    const QuestionAnswerAdapterPtr adapter = m_model ? m_model->adapterForQuestion(scored) : nullptr;
    m_scoreFieldsQuestionId = scored ? scored->identifier() : std::nullopt;
    for (auto it = m_answerScoresView->answerTextFields().cbegin();
         it != m_answerScoresView->answerTextFields().cend(); ++it) {
        QLineEdit *field = it.value();
        // Taken as typed, or refused with the reason under the field (and nothing sent).
        TWNumericFieldCheck::attach(field, formatter);
        // setText also clears the field's modified flag, which is how isEntryOpen tells a value
        // filled in here from one that was typed.
        field->setText(scoreText(adapter, it.key()));
        connect(field, &QLineEdit::editingFinished, this, [this, field] { controlTextDidEndEditing(field); });
    }
    // 7. The feedback of the question shown, also as the model's text, so that the first selection finds
    // nothing changed.
    m_feedbackTextView->setShouldChangeText([this](int position, int length, const QString &replacement) {
        return textViewShouldChangeTextInRange(position, length, replacement);
    });
    m_feedbackTextView->setTextShouldEndEditing([this] { textShouldEndEditing(); });
    // Also fires when setPlainText loads another question's feedback, so the model's text follows
    // the editor whether the change came from typing or from loading.
    connect(m_feedbackTextView, &QPlainTextEdit::textChanged, this, [this] {
        if (m_model)
            m_model->setFeedbackString(m_feedbackTextView->toPlainText());
    });
    // What is typed goes out before the program ends, whichever way it ends.
    if (m_model)
        m_model->setTypedFeedbackSender([self = QPointer<TWQuizzingAnswersAndResultsWindowController>(this)] {
            // The model holds this function, so it tests that the controller is still there before
            // using it. The text goes to the question in m_feedbackQuestionId, like any other
            // save.
            if (self && self->m_model)
                self->updateFeedbackWithString(self->m_model->feedbackString());
        });
    showFeedbackOfSelectedQuestion();
    registerMoves();
    // Escape and Ctrl+W leave the window as its close box does.
    TWEditingShortcuts::closeOnEscapeAndCtrlW(m_view);
    // 8. The first question.
    tableView(m_tableView, 0);
    m_tableView->setFocus();
    // 9, 10.
    if (m_model && m_model->exportModel() && m_model->exportModel()->downloadInProgress()
        && m_model->exportModel()->progressIndeterminate())
        m_exportProgressIndicator->setRange(0, 0);
    if (m_model && m_model->isSavedSession())
        listCoversToolbar();
    // Needed even after the calls above: with an empty list tableView returns before its own
    // layout, and the views would keep the places they were created with.
    layoutViews();
    updateControls();
}

void TWQuizzingAnswersAndResultsWindowController::registerMoves()
{
    // Each as the instructor makes it: a click on another question of the list, Next and Previous, adding
    // or deleting a question (the window shows another once the service answers), and a grade from the
    // graph (the service's answer fills the points fields again).
    TWUnsavedTextRegistry::addMove(m_view, u"the question list"_s, [this] {
        // Picks a row other than the one shown, so that the click really leaves the question: row
        // 1 when row 0 is shown, otherwise row 0.
        const qint64 shown = m_model ? m_model->currentQuestionIndex() : 0;
        const QRect row = m_tableView->visualRect(m_tableView->model()->index(shown == 0 ? 1 : 0, 0));
        TWUnsavedTextRegistry::click(m_tableView->viewport(), QRectF(row).center());
    });
    TWUnsavedTextRegistry::addMove(m_view, u"Next"_s, [this] { m_nextButton->click(); });
    TWUnsavedTextRegistry::addMove(m_view, u"Previous"_s, [this] { m_previousButton->click(); });
    for (const auto &[name, button] : { std::pair { u"Add Question"_s, m_addQuestionButton },
             std::pair { u"Delete Question"_s, m_deleteQuestionButton } })
        TWUnsavedTextRegistry::addMove(m_view, name,
            [button] { TWUnsavedTextRegistry::click(button, QRectF(button->rect()).center()); });
    TWUnsavedTextRegistry::addMove(m_view, u"the graph"_s, [this] {
        if (TWGraphViewDelegate *delegate = m_graphView->delegate())
            delegate->graphView(m_graphView, 0);
    });
    // The question shown, with its correct answers and points.
    TWUnsavedTextRegistry::setEdited(m_view, [this] {
        // Describes the state as one line of text that can be compared. A question whose id reads
        // "42", with the correct answer "a" worth 1 point, gives "42 a a=1". Without a question
        // the text is empty.
        const KeloQuestionV5Ptr question = m_model ? m_model->selectedQuestion() : nullptr;
        const QuestionAnswerAdapterPtr adapter = m_model ? m_model->adapterForQuestion(question) : nullptr;
        QStringList edited { question && question->identifier() ? question->identifier()->description()
                                                                : QString() };
        if (adapter && adapter->correctAnswers())
            for (const JsonValue &answer : *adapter->correctAnswers())
                edited << answer.toString();
        if (adapter && adapter->scores())
            for (const QString &answer : adapter->scores()->keys())
                edited << answer + u'=' + QString::number(adapter->scores()->value(answer).toDouble());
        return edited.join(u' ');
    });
    // The session's state as the service sends it again (a reconnect, an added question).
    TWUnsavedTextRegistry::addServiceMove(m_view, u"the session's state reloaded"_s, [this] {
        // Posted with the model as sender, because the observers in createObservers are registered
        // for that sender.
        if (m_model)
            NotificationCenter::defaultCenter().post(key(kQuizzingUpdateStateNotification), m_model.data());
    });
}

// Notifications are tied to this model as sender, so another session's are not taken for this
// one's. The observers and connections made here are undone in cleanup, which has to keep step
// with what is added.
void TWQuizzingAnswersAndResultsWindowController::createObservers()
{
    if (!m_model)
        return;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, key(kQuizzingGraphShouldUpdateNotification), m_model.data(),
        [this](const Notification &) { graphShouldUpdate(); });
    center.addObserver(this, key(kQuizzingDidReceiveResponseNotification), m_model.data(),
        [this](const Notification &) { updateGraphData(); });
    center.addObserver(
        this, key(kQuizzingUpdateStateNotification), m_model.data(), [this](const Notification &) {
            // Called on its own first because reloadFromService returns early when the session has
            // no questions, and the graph must still be brought up to date then.
            updateGraphData();
            reloadFromService();
        });
    connect(m_model, &TWQuizzingSessionModel::isAnswersAndResultsWindowVisibleChanged, this,
        &TWQuizzingAnswersAndResultsWindowController::visibilityChanged);
    connect(m_model, &TWQuizzingSessionModel::isCurrentlySelectedQuestionGradedChanged, this,
        &TWQuizzingAnswersAndResultsWindowController::gradedChanged);
    // Acts just on the change to active: when the quiz stops, the list keeps the room it took from
    // the toolbar.
    connect(m_model, &TWQuizzingSessionModel::isQuizActiveChanged, this, [this] {
        if (m_model && m_model->isQuizActive())
            listCoversToolbar();
    });
    connect(m_model, &TWQuizzingSessionModel::isSessionSettingsWindowVisibleChanged, this,
        [this] { sessionSettingsWindowVisibleChanged(m_model->isSessionSettingsWindowVisible()); });
    connect(m_model, &TWQuizzingSessionModel::windowLevelChanged, this, [this](int level) {
        if (m_view)
            WindowLevels::current().setWindowLevel(m_view, level);
    });
    // displayChanged does not say what changed, so the alert's state is compared with the last one
    // seen, and the locking code runs just when it differs. The controls are refreshed each time.
    connect(m_model, &TWQuizzingSessionModel::displayChanged, this, [this] {
        if (m_model && m_model->isSessionEndAlertHidden() != m_lastSessionEndAlertHidden)
            sessionEndAlertHiddenChanged(m_model->isSessionEndAlertHidden());
        updateControls();
    });
    connect(m_model, &TWQuizzingSessionModel::timeChanged, this,
        &TWQuizzingAnswersAndResultsWindowController::updateControls);
    if (TWExportModel *exportModel = m_model->exportModel())
        connect(exportModel, &TWExportModel::progressIndeterminateChanged, this, [this](bool indeterminate) {
            if (!m_view)
                return;
            // A range of 0 to 0 makes the progress bar show a busy movement without a value; 0 to
            // 100 brings back the normal bar.
            if (indeterminate)
                m_exportProgressIndicator->setRange(0, 0);
            else
                m_exportProgressIndicator->setRange(0, 100);
        });
}

// Detaches the controller from the session and the views, in the order that lets pending edits
// through first. It may run more than once: after the first time m_model is null, so the model's
// part is skipped.
void TWQuizzingAnswersAndResultsWindowController::cleanup()
{
    // The program takes the window away with its quiz (the session's end, the dashboard going): points typed
    // and not yet taken go out first, while the window still reaches the session.
    if (m_view && m_model && m_view->isVisible())
        TWUnsavedTextRegistry::takeEntries(m_view);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The views go with the window, which its holder may have destroyed first.
    if (m_view) {
        // The table and the graph hold plain pointers to this controller, so they are cleared
        // before it can go away.
        m_tableView->setCustomDelegate(nullptr);
        m_tableView->setDataSource(nullptr);
        m_graphView->setDelegate(nullptr);
    }
    if (m_model) {
        // The sender and the connections are removed before the model's own cleanup, so nothing it
        // emits while shutting down comes back into this controller.
        m_model->setTypedFeedbackSender(nullptr);
        m_model->disconnect(this);
        if (TWExportModel *exportModel = m_model->exportModel())
            exportModel->disconnect(this);
        m_model->cleanup();
    }
    // From here on the handlers that test m_model do nothing, including those set off when the
    // window is deleted.
    m_model = nullptr;
    m_closeHandler = nullptr;
}

// ---- Layout ----

void TWQuizzingAnswersAndResultsWindowController::layoutViews()
{
    if (!m_view)
        return;
    const int width = m_view->width();
    const int height = m_view->height();
    const int contentTop = kHeaderHeight + 1;
    const int contentHeight = height - contentTop - kBottomToolbarHeight - 1;
    m_headerView->setGeometry(0, 0, width, kHeaderHeight);
    m_topToolbarSeparator->setGeometry(0, kHeaderHeight, width, 1);
    m_bottomToolbarSeparator->setGeometry(0, height - kBottomToolbarHeight - 1, width, 1);
    m_bottomToolbarView->setGeometry(0, height - kBottomToolbarHeight, width, kBottomToolbarHeight);

    // With the list slid away the right pane starts at x 0 and gets the full width. The left pane
    // keeps its geometry while hidden.
    const int left = m_isSlidePanelHidden ? 0 : kAnswersLeftPaneWidth;
    m_leftView->setVisible(!m_isSlidePanelHidden);
    m_leftView->setGeometry(0, contentTop, kAnswersLeftPaneWidth, contentHeight);
    const bool toolbarShown = !m_listCoversToolbar;
    // With the toolbar shown, the list stops 30 pixels short of the pane's bottom; without it, the
    // list takes the whole height, for example 514 and not 484.
    m_tableView->setGeometry(
        0, 0, kAnswersLeftPaneWidth, contentHeight - (toolbarShown ? kQuestionToolbarHeight : 0));
    m_questionTableToolbarContainerView->setGeometry(
        0, contentHeight - kQuestionToolbarHeight, kAnswersLeftPaneWidth, kQuestionToolbarHeight);
    m_questionTableToolbarContainerView->setVisible(toolbarShown);
    m_rightView->setGeometry(left, contentTop, width - left, contentHeight);

    const int rightWidth = m_rightView->width();
    // The results warning, while it shows, pushes the question's view down rather than covering it.
    const int top = m_model && !m_model->isWarningMessageHidden() ? kWarningHeight : 0;
    m_gradedBadgeView->move(rightWidth - m_gradedBadgeView->width() - 10, top + 8);
    const int feedbackTop = contentHeight - kFeedbackHeight - 26;
    const int graphTop = top + 34;
    // The line of answers that match no choice, while there are any, takes its room from the graph.
    const int unmatchedHeight = m_unmatchedAnswersLabel->isHidden() ? 0 : kUnmatchedRowHeight;
    const int graphSpace = feedbackTop - 8 - graphTop - unmatchedHeight;
    const bool graded = m_model && m_model->isCurrentlySelectedQuestionGraded();
    // Just the graph shrinks for a graded question. The score row below has a fixed place at the
    // bottom of the same space, so it does not jump when the state changes.
    m_graphView->setGeometry(20, graphTop, rightWidth - 40, graphSpace - (graded ? kGradedGraphShift : 0));
    m_answerScoresView->setGeometry(0, graphTop + graphSpace - kScoreRowHeight, rightWidth, kScoreRowHeight);
    m_unmatchedAnswersLabel->setGeometry(20, graphTop + graphSpace, rightWidth - 40, kUnmatchedRowHeight);
    m_feedbackTextView->setGeometry(20, feedbackTop, rightWidth - 40, kFeedbackHeight);
    m_feedbackMaxLengthTextfield->setGeometry(20, feedbackTop + kFeedbackHeight + 2, rightWidth - 40, 20);
    m_noQuestionsLabel->setGeometry(0, 0, rightWidth, contentHeight);

    // The warning is a child of the window and not of the right pane, so it needs the pane's x and
    // contentTop in window coordinates, and must be raised to lie above the pane.
    m_warningMessageView->setGeometry(m_rightView->x(), contentTop, rightWidth, kWarningHeight);
    m_warningButtonsAndLabelContainer->move(
        (m_warningMessageView->width() - m_warningButtonsAndLabelContainer->width()) / 2, 4);
    m_warningMessageView->raise();

    m_closeButton->move(10, 8);
    m_slidePanelButton->move(44, 8);
    // The right-hand items are counted back from the window's edge. Settings starts 34 in, which
    // is its 24 pixels and a margin of 10; export starts 68 in. The progress bar runs from 138 to
    // 78 in, and the time ends 144 in, just left of it.
    m_exportButton->move(width - 34 - 34, 8);
    m_settingsButton->move(width - 34, 8);
    m_exportProgressIndicator->setGeometry(width - 34 - 34 - 70, 14, 60, 12);
    m_titleLabel->setGeometry(80, 8, width - 160 - 80, 24);
    m_timeLabel->setGeometry(width - 34 - 34 - 140, 8, 64, 24);

    // Ends 330 pixels from the right edge, 10 short of the question number. In a window narrower
    // than 342 the width would turn negative, so it stops at 0.
    m_studentFeedbackButton->setGeometry(12, 10, std::max(0, width - 12 - 330), 24);
    m_questionNumberLabel->setGeometry(width - 320, 10, 110, 24);
    m_previousButton->setGeometry(width - 200, 8, 90, 28);
    m_nextButton->setGeometry(width - 104, 8, 90, 28);
}

// Once the flag is set, updateControls also leaves the toolbar's visibility alone, so the model's
// own setting cannot bring it back over the list.
void TWQuizzingAnswersAndResultsWindowController::listCoversToolbar()
{
    m_listCoversToolbar = true;
    layoutViews();
}

// Copies the model's display state into the views and can be called at any moment, since it
// changes nothing in the model. It also runs whenever the model reports a change of time, so the
// costly layout is done just when the warning appears or goes.
void TWQuizzingAnswersAndResultsWindowController::updateControls()
{
    if (!m_model || !m_view)
        return;
    m_titleLabel->setText(m_model->answerAndResultsWindowTitle().isEmpty()
            ? key(kAnswersAndResultsTitle)
            : m_model->answerAndResultsWindowTitle());
    m_view->setWindowTitle(m_titleLabel->text());
    m_timeLabel->setText(m_model->time());
    m_timeLabel->setVisible(!m_model->isSavedSession());
    m_questionNumberLabel->setText(m_model->questionNumberLabel());
    m_previousButton->setEnabled(m_model->isPreviousQuestionButtonEnabled());
    m_nextButton->setEnabled(m_model->isNextQuestionButtonEnabled());
    m_addQuestionButton->setEnabled(m_model->isAddQuestionButtonEnabled());
    m_deleteQuestionButton->setEnabled(m_model->isDeleteQuestionButtonEnabled());
    if (!m_listCoversToolbar)
        m_questionTableToolbarContainerView->setVisible(
            !m_model->isQuestionTableToolbarContainerViewHidden());
    m_exportButton->setVisible(!m_model->isExportButtonHidden());
    // The quiz's length, points and type stay as the quiz started with them.
    m_settingsButton->setEnabled(m_model->isSettingsButtonEnabled());
    // One of three texts: the normal one while settings can be opened, otherwise one for a
    // finished quiz and one for a quiz still running.
    m_settingsButton->setToolTip(key(m_model->isSettingsButtonEnabled() ? kQuizSettingsToolTip
            : m_model->isQuizComplete()                                 ? kQuizSettingsAfterEndToolTip
                                                                        : kQuizSettingsWhileRunningToolTip));
    m_exportProgressIndicator->setVisible(!m_model->isExportProgressIndicatorHidden());
    m_studentFeedbackButton->setText(m_model->studentFeedbackMessage());
    m_studentFeedbackButton->setChecked(m_model->studentFeedbackButtonState() != 0);
    m_studentFeedbackButton->setEnabled(m_model->isStudentFeedbackButtonEnabled());
    m_feedbackMaxLengthTextfield->setText(m_model->feedbackCounterString());
    m_feedbackMaxLengthTextfield->setVisible(!m_model->isFeedbackCounterTextfieldHidden());
    // isHidden tells whether the view itself was hidden, even while the whole window is not on
    // screen, so the comparison holds before the first show. A change moves the question's view by
    // 64 pixels, hence the layout.
    if (m_warningMessageView->isHidden() != m_model->isWarningMessageHidden()) {
        m_warningMessageView->setVisible(!m_model->isWarningMessageHidden());
        layoutViews();
    }
    m_answerScoresView->setVisible(!m_model->isAnswerScoresViewHidden());
    m_gradedBadgeView->setVisible(!m_model->isGradedBadgeHidden());
    // Must stay last: for a past quiz without questions it overrides the visibility and the
    // enabled states set above.
    showWhetherTheSessionHasQuestions();
}

void TWQuizzingAnswersAndResultsWindowController::showWhetherTheSessionHasQuestions()
{
    // A past quiz without questions has nothing to show, and a feedback text or a results switch would go
    // nowhere or change the service: the window says so in their place and offers nothing to edit.
    const bool empty = m_model->isSavedSession() && m_model->sortedQuestions().empty();
    m_noQuestionsLabel->setVisible(empty);
    m_graphView->setVisible(!empty);
    m_feedbackTextView->setVisible(!empty);
    // With questions present, the other views keep what updateControls has just given them.
    if (!empty)
        return;
    for (QWidget *view : { static_cast<QWidget *>(m_answerScoresView),
             static_cast<QWidget *>(m_gradedBadgeView), static_cast<QWidget *>(m_feedbackMaxLengthTextfield),
             static_cast<QWidget *>(m_studentFeedbackButton), static_cast<QWidget *>(m_warningMessageView),
             static_cast<QWidget *>(m_questionNumberLabel), static_cast<QWidget *>(m_previousButton),
             static_cast<QWidget *>(m_nextButton) })
        view->hide();
    for (QWidget *control :
        { static_cast<QWidget *>(m_settingsButton), static_cast<QWidget *>(m_addQuestionButton),
            static_cast<QWidget *>(m_deleteQuestionButton), static_cast<QWidget *>(m_studentFeedbackButton) })
        control->setEnabled(false);
    m_feedbackTextView->setReadOnly(true);
}

// ---- Observations ----

void TWQuizzingAnswersAndResultsWindowController::visibilityChanged(bool visible)
{
    if (!m_view)
        return;
    m_closeButton->setState(0);
    if (!m_view)
        return;
    if (visible) {
        if (m_model)
            WindowLevels::current().setWindowLevel(m_view, m_model->windowLevel());
        m_view->show();
        m_view->raise();
        m_view->activateWindow();
    } else if (m_view->isVisible()) {
        // Goes through eventFilter to windowWillClose, which may refuse. A past quiz with unsaved
        // feedback can therefore stay on screen although the flag already says hidden.
        m_view->close();
    }
}

// Compares with the last state because the signal by itself does not prove a change of layout. The
// value is stored before layoutViews, which asks the model for the graded state itself.
void TWQuizzingAnswersAndResultsWindowController::gradedChanged()
{
    const bool graded = m_model && m_model->isCurrentlySelectedQuestionGraded();
    // The graph gives its lower 30 points to the score row only on a change of state.
    if (graded != m_lastGraded) {
        m_lastGraded = graded;
        layoutViews();
    }
}

void TWQuizzingAnswersAndResultsWindowController::sessionEndAlertHiddenChanged(bool hidden)
{
    if (!m_view)
        return;
    m_lastSessionEndAlertHidden = hidden;
    // The flag serves directly as the enabled state: while the alert is showing it is false, and
    // the list, the graph and the points fields are locked; once the alert is hidden they open
    // again.
    m_tableView->setIsEnabled(hidden);
    m_graphView->setAllowSelection(hidden);
    for (QLineEdit *field : m_answerScoresView->answerTextFields())
        field->setEnabled(hidden);
}

void TWQuizzingAnswersAndResultsWindowController::sessionSettingsWindowVisibleChanged(bool visible)
{
    if (!m_view)
        return;
    // eventFilter reads this to swallow presses and moves on the frame. Together with the disabled
    // keys it keeps the window on its place and its question while the settings sheet is open.
    m_isMovable = !visible;
    m_tableView->setIsKeyPressDisabled(visible);
}

bool TWQuizzingAnswersAndResultsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the window's last events come while it is being destroyed.
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize && watched == m_view) {
        layoutViews();
    } else if (type == QEvent::Close && watched == m_view) {
        // The window's own controls and visibilityChanged both close through this event, so the
        // saving in windowWillClose is not passed by. Ignoring the event and returning true keeps
        // it from the window, which then stays open.
        if (!windowWillClose()) {
            event->ignore();
            return true;
        }
    } else if (!m_isMovable && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove)
        && watched == m_view) {
        // The frame view drags the window from a press on itself; while the settings sheet is open it stays.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// ---- Actions ----

void TWQuizzingAnswersAndResultsWindowController::closeButton()
{
    // Saving and the close handler are left to windowWillClose, reached through the close event.
    if (m_view)
        m_view->close();
}

void TWQuizzingAnswersAndResultsWindowController::addQuestionButton()
{
    // The window shows the new question once it is added: the entry open for this one is left first (the
    // model may have gone with its session during that question).
    if (!m_model || !TWUnsavedTextRegistry::mayLeave(m_view) || !m_model)
        return;
    // Counts the question about to be added: with the list exactly at the limit, the sum is one
    // over it and the instructor is asked. Without a connected gateway no question is asked.
    const qint64 newCount = qint64(m_model->sortedQuestions().size()) + 1;
    if (GatewayPort::current().isGatewayConnected() && newCount > kClickerQuestionLimit) {
        Alert alert;
        alert.messageText = key(kQuizLengthNotSupportedMessage);
        alert.informativeText = QString::fromLatin1(kQuizLengthWillNotBeSupportedInformative)
                                    .replace(u"%li"_s, QString::number(newCount));
        alert.buttons = QStringList { u"No"_s, u"Yes"_s };
        alert.windowLevel = kStatusWindowLevel;
        // The window normally floats at the status level, the same as the alert. It steps down to
        // the normal level so that it does not cover the question, and windowLevelChanged carries
        // the new level to the window.
        m_model->setWindowLevel(kNormalWindowLevel);
        const QPointer<TWQuizzingAnswersAndResultsWindowController> alive(this);
        const int answer = AlertPresenter::current().runModal(alert);
        // The session may have ended, and this window gone, while the question was up.
        if (!alive || !m_model)
            return;
        // Restored before the answer is looked at, so a refusal brings the window back to its
        // level too.
        m_model->setWindowLevel(kStatusWindowLevel);
        // Any answer other than 1 leaves the quiz as it is.
        if (answer != 1)
            return;
    }
    m_model->addQuestion();
}

void TWQuizzingAnswersAndResultsWindowController::deleteQuestionButton()
{
    if (m_model && TWUnsavedTextRegistry::mayLeave(m_view) && m_model)
        m_model->deleteQuestion();
}

void TWQuizzingAnswersAndResultsWindowController::previousQuestionButton()
{
    // On the first question nothing happens, so no feedback is saved and nothing is redrawn.
    if (m_model && m_model->currentQuestionIndex() > 0)
        tableView(m_tableView, m_model->currentQuestionIndex() - 1);
}

void TWQuizzingAnswersAndResultsWindowController::nextQuestionButton()
{
    // No upper test is needed, because tableView clamps the row. On the last of 5 questions, index
    // 4, it asks for row 5 and gets row 4 again.
    if (m_model)
        tableView(m_tableView, m_model->currentQuestionIndex() + 1);
}

void TWQuizzingAnswersAndResultsWindowController::slidePanelButton()
{
    if (!m_view)
        return;
    // Flipped first, since both the resizing below and layoutViews read the new state.
    m_isSlidePanelHidden = !m_isSlidePanelHidden;
    QRect frame = m_view->geometry();
    if (m_isSlidePanelHidden) {
        // The minimum has to drop before the frame shrinks, or the old one would hold the window
        // at its wider size. The frame's left edge stays, so the right edge moves in.
        m_view->setMinimumSize(kAnswersMinimumWidthWithoutList, kAnswersWindowHeight);
        frame.setWidth(std::max(kAnswersMinimumWidthWithoutList, frame.width() - kAnswersLeftPaneWidth));
    } else {
        m_view->setMinimumSize(kAnswersWindowWidth, kAnswersWindowHeight);
        frame.setWidth(frame.width() + kAnswersLeftPaneWidth);
    }
    m_view->setGeometry(frame);
    // Called directly because a frame already at its smallest width keeps its size, and then no
    // resize event comes to do it.
    layoutViews();
    // Taking the focus away also ends an open points or feedback entry.
    if (QWidget *focus = m_view->focusWidget())
        focus->clearFocus();
}

void TWQuizzingAnswersAndResultsWindowController::settingsButton()
{
    // A sheet that is already open blocks a second one. The factory may be empty or return null,
    // and then nothing has been changed yet.
    if (!m_model || m_settingsController || !m_settingsFactory)
        return;
    m_settingsController = m_settingsFactory(m_model);
    if (!m_settingsController)
        return;
    // Set before the sheet is shown, so its first close is already reported. The handler may use
    // this controller directly, because the controller owns the sheet and destroys it in its own
    // destructor.
    m_settingsController->setWindowWillCloseHandler([this] { settingsWindowWillClose(); });
    // The model's signal comes back to sessionSettingsWindowVisibleChanged, which stops dragging
    // and the list's keys. The level notification follows before the sheet is shown.
    m_model->setIsSessionSettingsWindowVisible(true);
    NotificationCenter::defaultCenter().post(
        key(kWindowLevelsShouldChangeNotification), this, { { key(kWindowLevelKey), kNormalWindowLevel } });
    if (QWidget *sheet = m_settingsController->window())
        ModalSession::showApplicationModal(sheet);
}

void TWQuizzingAnswersAndResultsWindowController::settingsWindowWillClose()
{
    if (!m_settingsController)
        return;
    // The sheet is still inside its own close: it goes once that has returned.
    m_closingSettingsController = std::move(m_settingsController);
    QMetaObject::invokeMethod(
        this, [this] { m_closingSettingsController.reset(); }, Qt::QueuedConnection);
    if (m_model)
        m_model->setIsSessionSettingsWindowVisible(false);
}

void TWQuizzingAnswersAndResultsWindowController::exportButton()
{
    if (!m_view)
        return;
    m_exportButton->setState(0);
    if (!m_model || !m_model->exportModel())
        return;
    // Several of these may be missing: without session information the name is empty and there is
    // no end date, without a course its id is empty, and without a session id the list of sessions
    // is empty.
    const KeloSessionInfoV2Ptr info = m_model->sessionInfo();
    const KeloSessionV2Ptr session = info ? info->session() : nullptr;
    const std::optional<VantryID> sessionId = m_model->sessionId();
    m_model->exportModel()->getSupportedFormatsAndExportWithExportFilters(
        QStringList { u"gradebooks"_s, u"kelo"_s, u"lms"_s }, session ? session->sessionName() : QString(),
        m_model->course() ? m_model->course()->identifier() : QString(),
        sessionId ? QStringList { sessionId->description() } : QStringList {},
        session ? session->endDate() : std::nullopt);
}

void TWQuizzingAnswersAndResultsWindowController::studentFeedbackButton()
{
    if (!m_view)
        return;
    if (!m_model)
        return;
    // The check box has already switched when clicked arrives, so its new state is copied as it
    // stands. The viewable flag is turned over from its own value, not taken from the box. Both
    // are set before updateQuizResultsViewable is called.
    m_model->setStudentFeedbackButtonState(m_studentFeedbackButton->isChecked() ? 1 : 0);
    m_model->setIsStudentResultsViewable(!m_model->isStudentResultsViewable());
    m_model->updateQuizResultsViewable();
}

void TWQuizzingAnswersAndResultsWindowController::updateUserSettings()
{
    if (m_model)
        m_model->updateUserSettings();
}

// ---- Graph and scores ----

void TWQuizzingAnswersAndResultsWindowController::graphView(TWGraphView *view, int index)
{
    if (!m_model || !m_view || !view || index < 0 || index >= view->labels().size())
        return;
    // The grade's answer fills the points fields again: the entry open in one is left first.
    if (!TWUnsavedTextRegistry::mayLeave(m_view) || !m_model)
        return;
    // Half-typed points are committed first, so they reach the model before the new grade and not
    // after it.
    endEditing();
    m_model->updateQuestionGradesWithAnswer(view->labels().at(index).toLower());
    // Grading can change the row's check mark, and the list has no other trigger for it on this
    // path.
    m_tableView->reloadData();
}

void TWQuizzingAnswersAndResultsWindowController::controlTextDidEndEditing(QLineEdit *field)
{
    if (!m_view)
        return;
    if (!m_model || !field)
        return;
    // A reverse lookup from the field to its answer label. A field that is not in the map gives an
    // empty label and is ignored.
    const QString label = m_answerScoresView->answerTextFields().key(field);
    if (label.isEmpty())
        return;
    // Only a text the field takes ends editing: the empty text stands for 0.
    const auto *formatter = qobject_cast<const TWNumericInputFormatter *>(field->validator());
    // A field without the formatter, or a text the formatter gives no value for, counts as 0
    // points. A value such as 2.5 is passed on unchanged as a double.
    const double points = formatter ? formatter->getObjectValue(field->text()).value_or(0.0) : 0.0;
    // Taken: the window's going (a quit after its question took the keys away) has nothing left to take.
    field->setModified(false);
    // For the question the fields show, wherever it stands now: an added or deleted question moves the
    // window on before the entry ends, and a deleted one takes nothing.
    const std::optional<std::size_t> scored = indexOfQuestion(m_scoreFieldsQuestionId);
    // No position means that the question has been removed or that the fields were never filled
    // for one.
    if (!scored)
        return;
    // As typed: never narrowed to single precision on the way to the service.
    m_model->updateQuestionScoresWithAnswer(m_model->sortedQuestions()[*scored], label, JsonValue(points));
}

// Counts the answers for each label and passes the list to the graph. Without answers the list
// stays empty. It changes no points or feedback, so each notification may call it, even while
// something is being typed.
void TWQuizzingAnswersAndResultsWindowController::updateGraphData()
{
    if (!m_view)
        return;
    auto counts = JsonList::create();
    qint64 unmatchedCount = 0;
    if (m_model && !m_model->answers().isEmpty()) {
        const QuestionAnswerAdapterPtr adapter = m_model->adapterForQuestion(m_model->selectedQuestion());
        const JsonDictPtr answers = adapter ? adapter->answers() : nullptr;
        const KeloQuestionV5Ptr question = m_model->selectedQuestion();
        // Just multiple-choice questions are checked for answers outside the choices; for the
        // other types the count stays 0.
        if (question && question->questionType() == kQuestionTypeMulti)
            unmatchedCount = answersMatchingNoChoice(answers);
        for (const QString &label : TWTextFieldsView::answerLabels()) {
            // Buckets keep the label of their first answer, "A" from a clicker as well as "a" from a device.
            qint64 count = 0;
            if (answers)
                for (const QString &key : answers->keys())
                    if (key.compare(label, Qt::CaseInsensitive) == 0)
                        count += answers->value(key).toInt64();
            // A label nobody chose still adds its 0, so position i in the counts belongs to label
            // i of the graph. With 3 answers under "A" and 2 under "a", the entry is 5.
            counts->append(count);
        }
    }
    m_graphView->setData(counts);
    const QString unmatched = unmatchedAnswersText(unmatchedCount);
    m_unmatchedAnswersLabel->setText(unmatched);
    // Laid out just when the line appears or goes. Its visibility is set first, because
    // layoutViews reads it to decide whether to take 18 pixels from the graph.
    if (m_unmatchedAnswersLabel->isHidden() != unmatched.isEmpty()) {
        m_unmatchedAnswersLabel->setVisible(!unmatched.isEmpty());
        layoutViews();
    }
}

void TWQuizzingAnswersAndResultsWindowController::graphShouldUpdate()
{
    if (!m_model || !m_view)
        return;
    const KeloQuestionV5Ptr scored = m_model->selectedQuestion();
    const QuestionAnswerAdapterPtr adapter = m_model->adapterForQuestion(scored);
    // Must be worked out before the next line overwrites the remembered id. It is false when
    // either side has no id, and the fields are then filled afresh.
    const bool sameQuestion
        = scored && m_scoreFieldsQuestionId && scored->identifier() == m_scoreFieldsQuestionId;
    m_scoreFieldsQuestionId = scored ? scored->identifier() : std::nullopt;
    const QStringList labels = TWTextFieldsView::answerLabels();
    for (int i = 0; i < labels.size(); ++i) {
        // Each label is set to true or false, so marks from the question shown before are cleared
        // as well. With "b" as the one correct answer, just the bar labelled "B" is marked.
        bool correct = false;
        if (adapter && adapter->correctAnswers())
            for (const JsonValue &value : *adapter->correctAnswers())
                correct = correct || value.toString() == labels[i].toLower();
        m_graphView->setCorrect(correct, i);
    }
    m_graphView->flushAnimation();
    for (auto it = m_answerScoresView->answerTextFields().cbegin();
         it != m_answerScoresView->answerTextFields().cend(); ++it) {
        QLineEdit *field = it.value();
        // An entry still open for the same question is left to the instructor. On a change of
        // question each field is refilled, so a caller who wants the old text must take it before
        // calling this.
        if (sameQuestion && isEntryOpen(field))
            continue;
        field->setText(scoreText(adapter, it.key()));
    }
}

// Tells whether a field holds typed text that has not been taken. It must have been modified, and
// either have the window's focus or hold a text its check refuses. Points accepted by
// controlTextDidEndEditing are no longer modified and so do not count.
bool TWQuizzingAnswersAndResultsWindowController::isEntryOpen(const QLineEdit *field) const
{
    if (!field || !field->isModified())
        return false;
    const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
    return (m_view && m_view->focusWidget() == field) || (check && check->refuses());
}

// Follows the steps of tableView for a move the instructor did not make. It keeps to the model's
// current index and asks nothing beforehand; entries that cannot be kept are reported afterwards.
// An empty session returns at once.
void TWQuizzingAnswersAndResultsWindowController::reloadFromService()
{
    if (!m_model || !m_view || m_model->sortedQuestions().empty())
        return;
    const qint64 last = qint64(m_model->sortedQuestions().size()) - 1;
    // The list may have become shorter: index 6 with 5 questions left becomes row 4.
    const qint64 row = std::clamp<qint64>(m_model->currentQuestionIndex(), 0, last);
    // Saved while m_feedbackQuestionId still names the question the text was typed for;
    // showFeedbackOfSelectedQuestion changes it further down.
    updateFeedbackWithString(m_model->feedbackString());
    m_model->resendUnsavedFeedback();
    m_model->setCurrentQuestionIndex(row);
    // The question the fields edit is no longer the one shown (the service's state holds it elsewhere, or
    // not at all): what they take goes to it, and a text they refuse cannot stay with another question. The
    // instructor did not make this move, so nothing is asked; a refused text is said plainly not sent.
    const KeloQuestionV5Ptr shown = m_model->selectedQuestion();
    QStringList dropped;
    // Has to come before graphShouldUpdate. That call sets m_scoreFieldsQuestionId to the question
    // now shown, and points taken after it would be stored there instead of with the question they
    // were typed for.
    if (!shown || shown->identifier() != m_scoreFieldsQuestionId)
        dropped = TWUnsavedTextRegistry::takeEntriesFor(m_view, u"the session's state read again"_s);
    graphShouldUpdate();
    updateGraphData();
    showFeedbackOfSelectedQuestion();
    m_tableView->reloadData();
    m_tableView->scrollTo(m_tableView->model()->index(int(row), 0));
    layoutViews();
    // The notices wait until the window is fully redrawn. The texts are kept in a local list, so
    // they do not depend on the fields, which have been refilled by now.
    for (const QString &text : std::as_const(dropped)) {
        Alert alert;
        alert.messageText = QString::fromUtf8(kDroppedEntryMessage).arg(text);
        alert.informativeText = QString::fromUtf8(kDroppedEntryInformative);
        alert.buttons = { u"OK"_s };
        alert.windowLevel = kStatusWindowLevel;
        const QPointer<TWQuizzingAnswersAndResultsWindowController> alive(this);
        AlertPresenter::current().runModal(alert);
        // The window may have gone while the notice was up.
        if (!alive || !m_view)
            return;
    }
}

void TWQuizzingAnswersAndResultsWindowController::endEditing()
{
    if (!m_view)
        return;
    // Losing the focus commits a half-typed score or feedback.
    QWidget *focus = m_view->focusWidget();
    // Other widgets keep the focus; the arrow keys go on working when the list has it. A points
    // field answers with editingFinished, the feedback editor with its end-of-editing handler.
    if (focus && (focus == m_feedbackTextView || qobject_cast<QLineEdit *>(focus)))
        focus->clearFocus();
}

// ---- The question list ----

qint64 TWQuizzingAnswersAndResultsWindowController::numberOfRowsInTableView(TWHoverTableView *)
{
    return m_model ? qint64(m_model->sortedQuestions().size()) : 0;
}

QuestionTableCellView *TWQuizzingAnswersAndResultsWindowController::tableViewViewForRow(
    TWHoverTableView *table, qint64 row)
{
    // Works just while the table is building this row, because the table then hands back the row's
    // existing cell. A reused cell still holds its old texts, so both labels and the check mark
    // are set again each time.
    QuestionTableCellView *cell = table->makeViewWithIdentifier(key(kQuestionCellIdentifier));
    // A row the model no longer has returns its cell as it is, without reading past the end of the
    // list.
    if (!cell || !m_model || row < 0 || row >= qint64(m_model->sortedQuestions().size()))
        return cell;
    const KeloQuestionV5Ptr question = m_model->sortedQuestions()[std::size_t(row)];
    cell->questionNumberLabel()->setText(QString::fromLatin1(kQuestionCellNumberFormat)
                                             .replace(u"%lu"_s, QString::number(question->questionNumber())));
    // Any type without a case of its own is shown as multiple choice.
    switch (question->questionType()) {
    case 2:
        cell->questionTypeLabel()->setText(key(kNumericTypeText));
        break;
    case kQuestionTypeShort:
        cell->questionTypeLabel()->setText(key(kShortAnswerTypeText));
        break;
    default:
        cell->questionTypeLabel()->setText(key(kMultipleChoiceTypeText));
    }
    cell->gradedCheckmarkIconView()->setVisible(m_model->isQuestionGraded(question));
    // Passes the model's index, not the clicked row: the table's selection and colours follow what
    // the model says is current.
    return table->updateCellStateWithCell(cell, row, m_model->currentQuestionIndex());
}

// The single way the instructor moves to a question, whether by click, arrow key or button. It
// first settles the question being left, with points, feedback and earlier failed saves, then
// moves the model's index, and last refills the views from the new question. Mixing these steps
// would write the old question's text to the new one or show stale values.
void TWQuizzingAnswersAndResultsWindowController::tableView(TWCustomClickableTableView *, qint64 clickedRow)
{
    if (!m_model || !m_view || m_model->sortedQuestions().empty())
        return;
    // Another question leaves the points typed for this one as closing the window would: a text the field
    // refuses is asked about, and keeping it keeps the question.
    const QPointer<TWQuizzingAnswersAndResultsWindowController> alive(this);
    if (!TWUnsavedTextRegistry::mayLeave(m_view)) {
        // The window may have closed, and this controller gone, while the question was up.
        if (alive)
            m_tableView->reloadData();
        return;
    }
    // While the index still points at the old question, the focus is taken from an open field, so
    // its points are sent before the fields are refilled.
    endEditing();
    const qint64 last = qint64(m_model->sortedQuestions().size()) - 1;
    // Keeps requests from beyond either end inside the list: with 5 questions, row 5 becomes 4 and
    // row -1 becomes 0. Choosing the question already shown runs through the same steps.
    const qint64 row = std::clamp<qint64>(clickedRow, 0, last);
    updateFeedbackWithString(m_model->feedbackString());
    // Every leave sends again what failed before, whichever question it was typed for.
    m_model->resendUnsavedFeedback();
    m_model->setCurrentQuestionIndex(row);
    // From here on selectedQuestion is the new one. The graph's marks, the points, the counts and
    // the feedback are read from it, then the list is recoloured and scrolled to its row.
    graphShouldUpdate();
    updateGraphData();
    showFeedbackOfSelectedQuestion();
    m_tableView->reloadData();
    m_tableView->scrollTo(m_tableView->model()->index(int(row), 0));
    layoutViews();
}

// ---- Feedback ----

void TWQuizzingAnswersAndResultsWindowController::showFeedbackOfSelectedQuestion()
{
    if (!m_view)
        return;
    const KeloQuestionV5Ptr question = m_model ? m_model->selectedQuestion() : nullptr;
    // Set together with the text, as updateFeedbackWithString sends to this id. With no question
    // it is empty, and later saves do nothing.
    m_feedbackQuestionId = question ? question->identifier() : std::nullopt;
    // A text still on its way, or whose save failed, is shown rather than what the question held before.
    const std::optional<QString> unsaved = m_model && m_feedbackQuestionId
        ? m_model->feedbackNotYetSaved(*m_feedbackQuestionId)
        : std::nullopt;
    const QString text = unsaved ? *unsaved : question ? question->instructorFeedback() : QString();
    // An equal text is left alone, because setPlainText would move the cursor to the start and
    // clear the undo history, for instance when the service sends the state again during typing.
    if (m_feedbackTextView->toPlainText() != text)
        m_feedbackTextView->setPlainText(text);
    // Set explicitly, since textChanged does not fire when the editor's text stayed the same, and
    // the model might still hold another string.
    if (m_model)
        m_model->setFeedbackString(m_feedbackTextView->toPlainText());
}

// Sends the text just if it differs from what was last sent or, when nothing was sent from this
// window, from what the question holds. Callers can therefore save at every leave without
// repeating themselves.
void TWQuizzingAnswersAndResultsWindowController::updateFeedbackWithString(const QString &feedback)
{
    if (!m_model || !m_feedbackQuestionId)
        return;
    // To the question the text was typed for, wherever it stands now; a deleted one takes nothing.
    const std::optional<std::size_t> index = indexOfQuestion(m_feedbackQuestionId);
    if (!index)
        return;
    const KeloQuestionV5Ptr &question = m_model->sortedQuestions()[*index];
    // Ending the editor's editing and leaving the question both save: a text already on its way is not sent
    // again, unless its save failed.
    const QString trimmed = feedback.trimmed();
    const QString id = m_feedbackQuestionId->description();
    const QString stored
        = m_sentFeedback.contains(id) ? m_sentFeedback.value(id) : question->instructorFeedback();
    // Compared without outer spaces: after "Good" has been sent, "Good " sends nothing, while
    // "Good work" does. The sent text is remembered before the call, so a second save set off
    // meanwhile finds it equal. The model gets the text as typed, with the spaces.
    if (trimmed != stored.trimmed() || m_model->unsavedFeedback(*m_feedbackQuestionId)) {
        m_sentFeedback.insert(id, trimmed);
        m_model->updateQuestionFeedback(feedback, qint64(*index));
    }
}

// Turns a remembered id into the question's present position. The result holds just as long as the
// list does not change, so it is looked up again for each use. A missing id or a question that is
// no longer listed gives no position.
std::optional<std::size_t> TWQuizzingAnswersAndResultsWindowController::indexOfQuestion(
    const std::optional<VantryID> &identifier) const
{
    if (!m_model || !identifier)
        return std::nullopt;
    const QuizQuestionList &questions = m_model->sortedQuestions();
    for (std::size_t i = 0; i < questions.size(); ++i)
        if (questions[i]->identifier() == identifier)
            return i;
    return std::nullopt;
}

void TWQuizzingAnswersAndResultsWindowController::textShouldEndEditing()
{
    // The editor loses the keys also while the window is being taken down (the program's end): the view is
    // then no longer of its own type, so it is tested without being cast to it.
    if (m_view.isNull())
        return;
    // Takes the editor's own text, and updateFeedbackWithString picks the question it was loaded
    // for. If tableView saves the same text right afterwards, the comparison there stops it from
    // being sent twice.
    updateFeedbackWithString(m_feedbackTextView->toPlainText());
}

// Answers the editor's question whether an insertion may go ahead. It has three results: true when
// the new text fits, false with a shortened text already put in, and false with nothing changed.
// Lengths are in UTF-16 units, as the editor counts them.
bool TWQuizzingAnswersAndResultsWindowController::textViewShouldChangeTextInRange(
    int position, int length, const QString &replacement)
{
    if (!m_view)
        return false;
    const qsizetype current = m_feedbackTextView->toPlainText().size();
    // Replaced text makes room: with 100 units in the editor and 20 of them selected, 80 are kept,
    // and the insertion may fill the rest up to the limit.
    const qsizetype kept = current - length;
    // Every change counts against the limit, control characters too.
    if (kept + replacement.size() <= MAX_FEEDBACK_LENGTH)
        return true;
    // A single unit that does not fit is refused outright, as there is nothing to cut. An editor
    // already at the limit takes no part of a longer text.
    if (replacement.size() >= 2 && current < MAX_FEEDBACK_LENGTH) {
        // Cut between two characters: never half a surrogate pair, nor an emoji without its modifier.
        const QString fit = TWStrings::cutAtCharacterBoundary(replacement, MAX_FEEDBACK_LENGTH - kept);
        if (!fit.isEmpty()) {
            // replaceRange does not ask again, so this cannot call itself. With 5 units of room
            // and 8 pasted, at most the first 5 go in, fewer when a character would be split.
            m_feedbackTextView->replaceRange(position, length, fit);
            if (m_model)
                m_model->setFeedbackString(m_feedbackTextView->toPlainText());
        }
    }
    // Also false after a cut text was inserted, since the editor would otherwise add the full text
    // on top of it.
    return false;
}

// ---- Closing ----

bool TWQuizzingAnswersAndResultsWindowController::windowWillClose()
{
    // A close requested again while this one is running, for example from the close handler, is
    // allowed through without saving or reporting a second time.
    if (m_isClosing)
        return true;
    m_isClosing = true;
    if (m_model) {
        // Done before endEditing takes the focus away. The editor's own end-of-editing save then
        // finds the text already sent and adds nothing, unless its save has failed.
        updateFeedbackWithString(m_model->feedbackString());
        m_model->resendUnsavedFeedback();
    }
    endEditing();
    // A past quiz's model goes with this window: the window stays until its feedback is on the service or
    // the instructor lets it go (asked by the model), then closes by itself.
    if (m_model && m_model->isSavedSession() && m_model->hasUnsavedFeedback()) {
        // This attempt ends here, so the next close has to run the whole check again and not be
        // waved through as a repeated call.
        m_isClosing = false;
        // The model is asked to finish the saves once. Further attempts to close while it is at
        // work are refused without starting another round.
        if (!m_isWaitingForFeedbackToClose) {
            m_isWaitingForFeedbackToClose = true;
            qCInfo(lcKeloQuizzing) << "The window closes once its feedback is saved";
            m_model->finishFeedbackSaves(
                [self = QPointer<TWQuizzingAnswersAndResultsWindowController>(this)] {
                    if (!self)
                        return;
                    // Cleared before the window is closed again, because that close comes back
                    // through windowWillClose and must be able to wait anew if feedback is still
                    // unsaved.
                    self->m_isWaitingForFeedbackToClose = false;
                    if (self->m_view)
                        self->m_view->close();
                });
        }
        return false;
    }
    TWWindowFrameMemory::saveFrame(this, m_view);
    // Closed by its own controls: the flag follows, so a reconnect does not bring it back.
    if (m_model && m_model->isAnswersAndResultsWindowVisible()) {
        // With the model's signals held back, clearing the flag does not call visibilityChanged,
        // which would try to close the window that is already closing.
        const QSignalBlocker blocker(m_model);
        m_model->setIsAnswersAndResultsWindowVisible(false);
    }
    // Called after the frame is stored and the flag is cleared, so the holder sees a finished
    // state. The handler must not destroy this controller directly, as m_isClosing is written once
    // it returns.
    if (m_closeHandler)
        m_closeHandler();
    m_isClosing = false;
    return true;
}
