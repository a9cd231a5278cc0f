// The results views' entries in the screenshot gallery: the answer graph with 2, 5 and 26 options, each
// before grading (all bars blue) and after (one correct option green, the others red); the target
// results table before and after grading, the row of answer-points fields, the multiple-choice view
// unanswered, graded with points and with answers that match no choice, the general-answer table of numeric
// and short answers, and the question strip with graded and ungraded thumbnails, one selected, and the
// target-grading window with its picture before a region is drawn and with a region and the answers graded
// against it.
#include "results/ResultsImages.h"
#include "results/ResultsScreenSamples.h"
#include "results/general/TWGeneralAnswerResultsViewController.h"
#include "results/grading/TWTargetGradingWindowController.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWGraphViewBarChartRenderer.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/graph/TWTextFieldsView.h"
#include "results/target/TWTargetResultsTableViewController.h"
#include "results/window/TWCollectionCellView.h"

#include "records/TargetDataV1.h"
#include "records/TargetGradeLocationV1.h"
#include "records/TargetGradedAnswerPointV1.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QTableView>
#include <QVBoxLayout>

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "widgets/TWCollectionView.h"
#include "widgets/TWCollectionViewDataSource.h"

// Outside any namespace: the resource's initialiser is a global function.
static void loadStripSlideResources()
{
    // Registers the slide pictures, which QuestionStrip then opens under ":/slides/".
    Q_INIT_RESOURCE(slides);
}

namespace {

// Builds a chart with one bar per count. A negative correctIndex leaves it ungraded; otherwise it
// is the position, from 0, of the bar marked correct and must be below the number of counts.
std::unique_ptr<QWidget> graph(const QList<int> &counts, int correctIndex, QSize size)
{
    auto view = std::make_unique<TWGraphView>();
    view->setRenderer(TWGraphViewBarChartRenderer::barChartRenderer());
    view->setAllowSelection(true);
    QStringList labels;
    auto data = JsonList::create();
    for (qsizetype i = 0; i < counts.size(); ++i) {
        // Labels run on from A by position: index 0 is A, index 25 is Z. A 27th count would get
        // the character after Z, so a list should hold at most 26.
        labels.append(QString(QChar(u'A' + int(i))));
        data->append(counts[i]);
    }
    view->setLabels(labels);
    if (correctIndex >= 0)
        view->setCorrect(true, correctIndex);
    view->setData(data);
    // Flushed after the data is set, so that the picture does not catch the bars part way.
    view->flushAnimation();
    view->setFixedSize(size);
    return view;
}

const QList<int> kTwo = { 18, 7 };
// The last count is 0, so the chart also covers an option that nobody chose.
const QList<int> kFive = { 4, 21, 9, 2, 0 };
// Exactly 26 counts, one for each letter from A to Z. The highest, 9, comes three times: at
// indexes 5, 12 and 14 (F, M and O).
const QList<int> kAlphabet = { 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3 };

// The entries stand below the lists they read. Objects at this level of one file are constructed
// in the order they are written, so the lists are ready by the time an entry is made.
const ScreenGallery::Registration twoUngraded(
    QStringLiteral("TWGraphView"), QStringLiteral("2-bars-ungraded"), [] {
        return graph(kTwo, -1, { 400, 290 });
    });
const ScreenGallery::Registration twoGraded(
    QStringLiteral("TWGraphView"), QStringLiteral("2-bars-graded"), [] {
        return graph(kTwo, 0, { 400, 290 });
    });
const ScreenGallery::Registration fiveUngraded(
    QStringLiteral("TWGraphView"), QStringLiteral("5-bars-ungraded"), [] {
        return graph(kFive, -1, { 600, 360 });
    });
const ScreenGallery::Registration fiveGraded(
    QStringLiteral("TWGraphView"), QStringLiteral("5-bars-graded"), [] {
        // Index 1 is B, the highest bar with 21 answers.
        return graph(kFive, 1, { 600, 360 });
    });
const ScreenGallery::Registration alphabetUngraded(
    QStringLiteral("TWGraphView"), QStringLiteral("26-bars-ungraded"), [] {
        return graph(kAlphabet, -1, { 800, 400 });
    });
const ScreenGallery::Registration alphabetGraded(
    QStringLiteral("TWGraphView"), QStringLiteral("26-bars-graded"), [] {
        // Index 5 is F, with 9 answers; M and O are just as high but count as incorrect.
        return graph(kAlphabet, 5, { 800, 400 });
    });

// A past session of one question, whose answers the entries fill in.
class OneQuestionSession : public TWResultsSessionSource {
public:
    // Sets just the type on a new question. The derived sessions add their answers in their own
    // constructors, and the functions below may go on changing the question through question().
    explicit OneQuestionSession(uint16_t type)
        : m_question(KeloQuestionV5::question())
        , m_past(PastSessionV3::pastSession())
    {
        m_question->setQuestionType(type);
    }
    KeloQuestionV5Ptr question() const { return m_question; }
    // A new list on each call, but with the same question in it, so a change to the question shows
    // the next time the list is asked for.
    std::vector<KeloQuestionV5Ptr> sortedQuestions() const override { return { m_question }; }
    // Empty although there is a question: this session offers no ready-made adapters.
    std::vector<ResultsAdapterPtr> sortedResultsAdapters() const override { return {}; }
    bool isPastSession() const override { return true; }
    PastSessionV3Ptr pastSession() const override { return m_past; }
    qint64 networkActivityCount() const override { return 0; }
    // The default settings, the same that ResponsesAdapter falls back on when it is given none.
    KeloScoreSettingsPtr scoreSettings() const override { return KeloScoreSettings::scoreSettings(); }

protected:
    KeloQuestionV5Ptr m_question;
    PastSessionV3Ptr m_past;
};

// A past session of one target question: 12 answers, 5 of them in the correct region once graded.
class GallerySession : public OneQuestionSession {
public:
    explicit GallerySession(bool graded)
        : OneQuestionSession(kQuestionTypeTarget)
    {
        TargetDataV1Ptr data = TargetDataV1::targetData();
        std::vector<TargetGradedAnswerV1Ptr> answers;
        for (int i = 0; i < 12; ++i) {
            TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
            // The mark goes by position and not by a place in the picture: when graded, answers 0
            // to 4 are correct and 5 to 11 are not, which gives 5 of 12. Ungraded, none is marked
            // correct.
            point->setAnswerCorrect(graded && i < 5);
            TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
            answer->setAnswerLocations({ point });
            answers.push_back(answer);
        }
        data->setGradedAnswers(answers);
        // ResultsAdapter takes a target question as graded once this list is not empty, so one
        // region without any corners is enough here.
        if (graded)
            data->setCorrectLocations({ TargetGradeLocationV1::targetGradeLocation() });
        m_question->setTargetData(data);
    }
};

// The table gets its model and session before its view is loaded, and the properties are
// recomputed after that, when there is a view to refresh with the session's answers.
std::unique_ptr<QWidget> targetTable(bool graded)
{
    auto table = std::make_unique<TWTargetResultsTableViewController>();
    // Made with the table as its parent, so it lives as long as the returned widget and needs no
    // owner here.
    auto *results = new TWResultsViewModel(table.get());
    results->setPollingSessionModel(std::make_shared<GallerySession>(graded));
    table->model()->setResultsModel(results);
    table->loadView();
    results->updateResultsViewModelPropertyBindings();
    table->setFixedSize(420, 110);
    return table;
}

const ScreenGallery::Registration targetUngraded(QStringLiteral("TWTargetResultsTableView"),
    QStringLiteral("ungraded"), [] { return targetTable(false); });
const ScreenGallery::Registration targetGraded(
    QStringLiteral("TWTargetResultsTableView"), QStringLiteral("graded"), [] { return targetTable(true); });

const ScreenGallery::Registration answerFields(
    QStringLiteral("TWTextFieldsView"), QStringLiteral("650-wide"), [] {
        auto view = std::make_unique<TWTextFieldsView>();
        const QStringList points = { QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("10") };
        // Points and labels are paired by position, so the second label gets 2.5 and the fifth 10.
        // The label list must be at least as long as the points.
        for (int i = 0; i < points.size(); ++i)
            view->answerTextFields().value(TWTextFieldsView::answerLabels()[i])->setText(points[i]);
        view->setFixedSize(650, 28);
        // Moved because a unique_ptr can't be copied; the conversion hands the view over as a
        // plain widget.
        return std::unique_ptr<QWidget>(std::move(view));
    });

// A past session of one polling question with the given answer counts.
class PollGallerySession : public OneQuestionSession {
public:
    // Turns label and count pairs into the bucket table a question holds.
    PollGallerySession(uint16_t type, const QList<std::pair<QString, int>> &counts)
        : OneQuestionSession(type)
    {
        JsonDictPtr buckets = JsonDict::create();
        // The bucket's key is just its position. ResponsesAdapter::countsFromBuckets ignores it
        // and reads the label and count inside: the pair "a", 4 is stored under "0" and counted as
        // 4 for "a". Numbered keys also keep two pairs with the same label apart.
        for (qsizetype i = 0; i < counts.size(); ++i)
            buckets->insert(QString::number(i),
                JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), counts[i].first },
                    { QString::fromLatin1(kBucketCountValueKey), counts[i].second } }));
        m_question->setQuestionAnswerBuckets(buckets);
    }
};

// These are 25 answers to four choices. ResponsesAdapter adds each choice that has no bucket with
// a count of 0, so a choice nobody picked needs no pair here.
const QList<std::pair<QString, int>> kLetterAnswers = { { QStringLiteral("a"), 4 },
    { QStringLiteral("b"), 12 }, { QStringLiteral("c"), 7 }, { QStringLiteral("d"), 2 } };

// Question, scoring and session are complete before the view model sees them, because nothing here
// tells it of later changes to the question.
std::unique_ptr<QWidget> multipleChoice(bool graded, const QList<std::pair<QString, int>> &counts)
{
    auto session = std::make_shared<PollGallerySession>(kQuestionTypeMulti, counts);
    if (graded) {
        // This is the question's own list and not a copy, so appending to it grades the question.
        // It relies on a new question having a list already.
        session->question()->correctAnswerData()->append(QStringLiteral("b"));
        auto scoring = std::make_shared<std::vector<AnswerScoringPtr>>();
        // Only "b" has points of its own, 2.5. In ResponsesAdapter::normalizeScores the other
        // choices fall back on the points for responding, as none of them is correct.
        scoring->push_back(std::make_shared<AnswerScoring>(QStringLiteral("b"), JsonValue(2.5)));
        session->question()->setAnswerScoring(scoring);
    }
    auto view = std::make_unique<TWMultipleChoiceResultsViewController>();
    auto *results = new TWResultsViewModel(view.get());
    results->setPollingSessionModel(session);
    view->setResultsModel(results);
    view->loadView();
    // The order matters: the properties are recomputed from the session, then the graph is
    // updated, and last the animation is flushed.
    results->updateResultsViewModelPropertyBindings();
    view->updateGraph();
    view->graphView()->flushAnimation();
    view->setFixedSize(600, 400);
    return view;
}

// With no pairs there are no buckets, and ResponsesAdapter counts 0 for each of the five choices.
const ScreenGallery::Registration mcUnanswered(QStringLiteral("TWMultipleChoiceResultsView"),
    QStringLiteral("unanswered"), [] { return multipleChoice(false, {}); });
const ScreenGallery::Registration mcGraded(QStringLiteral("TWMultipleChoiceResultsView"),
    QStringLiteral("graded-with-points"), [] { return multipleChoice(true, kLetterAnswers); });
// Words typed on clickers in text mode where a letter was asked for: counted under the chart.
const ScreenGallery::Registration mcUnmatched(
    QStringLiteral("TWMultipleChoiceResultsView"), QStringLiteral("answers-matching-no-choice"), [] {
        // The sum is a new list, so kLetterAnswers stays as it is for the graded entry. Of the 33
        // answers here, 5 and 3 match no choice, which makes 8 outside the bars.
        return multipleChoice(false,
            kLetterAnswers
                + QList<std::pair<QString, int>> {
                    { QStringLiteral("yes"), 5 }, { QStringLiteral("maybe"), 3 } });
    });

// The first pair's answer becomes the correct one, so counts must not be empty.
std::unique_ptr<QWidget> generalAnswer(uint16_t type, const QList<std::pair<QString, int>> &counts)
{
    auto session = std::make_shared<PollGallerySession>(type, counts);
    session->question()->correctAnswerData()->append(counts.first().first);
    auto view = std::make_unique<TWGeneralAnswerResultsViewController>();
    auto *results = new TWResultsViewModel(view.get());
    results->setPollingSessionModel(session);
    view->model()->setResultsModel(results);
    view->loadView();
    results->updateResultsViewModelPropertyBindings();
    // Set up after the properties are recomputed, and sorted after that, so that the sort is asked
    // for on a table that has its rows.
    view->model()->setup();
    view->tableView()->sortByColumn(TWGeneralAnswerResultsViewModel::ResponseColumn, Qt::AscendingOrder);
    view->setFixedSize(520, 260);
    return view;
}

const ScreenGallery::Registration gaNumeric(
    QStringLiteral("TWGeneralAnswerResultsView"), QStringLiteral("numeric-by-response"), [] {
        // A negative number, a decimal, an exponent form and a text that is no number, given out
        // of order, so that sorting by response has something to rearrange. The first, 12.5, is
        // the correct one.
        return generalAnswer(kQuestionTypeNumer,
            { { QStringLiteral("12.5"), 6 }, { QStringLiteral("-2"), 1 },
                { QStringLiteral("Invalid Response"), 2 }, { QStringLiteral("0"), 3 },
                { QStringLiteral("1.5E+3"), 1 }, { QStringLiteral("3"), 4 } });
    });
const ScreenGallery::Registration gaShort(
    QStringLiteral("TWGeneralAnswerResultsView"), QStringLiteral("short-answers"), [] {
        // The first two answers differ only in case. ResponsesAdapter folds case for multiple
        // choice alone, so they stay two answers with 9 and 3, yet its check for a correct answer
        // ignores case and accepts both.
        return generalAnswer(kQuestionTypeShort,
            { { GalleryText::outside(QStringLiteral("photosynthesis")), 9 },
                { GalleryText::outside(QStringLiteral("Photosynthesis")), 3 },
                { GalleryText::outside(
                      QStringLiteral("respiration, which releases energy from glucose in the cells")),
                    2 } });
    });

// A results window's question strip of four questions, the first two graded, the second selected.
class QuestionStrip : public QWidget, public TWCollectionViewDataSource {
public:
    QuestionStrip()
    {
        // Has to come before the loop, whose renderers read the slide files from the resources.
        loadStripSlideResources();
        for (const char *name : { "slide-chart", "slide-choices", "slide-target", "slide-chart" }) {
            QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, so it is filled before the slide is drawn over
            // it.
            image.fill(Qt::white);
            QPainter painter(&image);
            QSvgRenderer(QStringLiteral(":/slides/%1.svg").arg(QLatin1String(name))).render(&painter);
            m_thumbnails.push_back(image);
        }
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scrollArea = new QScrollArea;
        scrollArea->setFrameShape(QFrame::NoFrame);
        scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scrollArea->setStyleSheet(QStringLiteral("background: #eeeeee;"));
        layout->addWidget(scrollArea);
        m_view = new TWCollectionView;
        m_view->setDesiredNumberOfColumns(1);
        m_view->setCellSize(QSizeF(200, 200));
        scrollArea->setWidget(m_view);
        // The data source is set before reloadData(), so the thumbnails above must be in place by
        // now: their number is the number of cells. The selection follows once the cells have been
        // loaded; index 1 is the second question.
        m_view->setDataSource(this);
        m_view->reloadData();
        m_view->selectCellAtIndex(1);
        // As wide as one 200-wide cell plus the vertical scroll bar, so the bar does not cover the
        // cell. The height of 420 leaves the later questions to be scrolled to.
        resize(200 + scrollArea->verticalScrollBar()->sizeHint().width(), 420);
    }
    // The view is deleted with the child widgets, after this class's own part is gone, so it must
    // let go of its data source first.
    ~QuestionStrip() override { m_view->setDataSource(nullptr); }

    quint64 numberOfCellsInCollectionView(TWCollectionView *) override { return m_thumbnails.size(); }
    TWCollectionViewCell *collectionView(TWCollectionView *view, quint64 index) override
    {
        // The cast holds because cells under this identifier are made just below, as
        // TWCollectionCellView. A null result means there is no cell to reuse.
        auto *cell = static_cast<TWCollectionCellView *>(view->dequeueReusableCellWithIdentifier(kStripCell));
        if (!cell)
            cell = new TWCollectionCellView(kStripCell);
        // A reused cell may still show another question, so its index, mark, thumbnail and text
        // are set on every call, not just for a new cell.
        cell->setMCollectionView(view);
        cell->setCellIndex(qint64(index));
        cell->setMGraded(index < 2);
        cell->setThumbnail(m_thumbnails[index]);
        // Indexes start at 0 and question numbers at 1: index 0 reads "Question 1".
        cell->mTextView()->setText(QStringLiteral("Question %1").arg(index + 1));
        return cell;
    }

private:
    static inline const QString kStripCell = QStringLiteral("cell");
    std::vector<QImage> m_thumbnails;
    // Owned by the scroll area, which is a child of this widget; this pointer deletes nothing.
    TWCollectionView *m_view = nullptr;
};

const ScreenGallery::Registration questionStrip(QStringLiteral("TWCollectionCellView"),
    QStringLiteral("strip-graded-and-selected"), [] { return std::make_unique<QuestionStrip>(); });

// The grading window inside a host that owns its controller, as the results windows collection would.
class GradingWindowHost : public QWidget {
public:
    // Builds the question, gives it to the controller's model, loads the window and then takes it
    // in as a child of this host.
    explicit GradingWindowHost(bool withRegion)
    {
        KeloQuestionV5Ptr question = KeloQuestionV5::question();
        question->setQuestionType(kQuestionTypeTarget);
        question->setQuestionNumber(4);
        TargetDataV1Ptr data = TargetDataV1::targetData();
        // The answers go in without marks even for the picture with a region; grading them is left
        // to the model below.
        data->setGradedAnswers(sampleTargetAnswers(false));
        question->setTargetData(data);

        m_controller = std::make_unique<TWTargetGradingWindowController>();
        TWTargetGradingViewModel *model = m_controller->model();
        model->setCurrentQuestionForTargetGrading(question);
        model->setParentController(this);
        // This session has a blank target question of its own. The one to grade is handed to the
        // model directly, above.
        model->setPollingSessionModel(std::make_shared<OneQuestionSession>(kQuestionTypeTarget));
        m_controller->setPicture(
            ResultsImages::pixmap(QString::fromLatin1(kTargetQuestionSampleImage), QSize(1280, 800))
                .toImage());
        // Called by hand, once the model and the picture are set.
        m_controller->windowDidLoad();
        if (withRegion) {
            // Goes the way of a drawn region: the model takes the corners, then the window updates
            // its results. The region spans 0.29 to 0.49 across and 0.23 to 0.43 down, so the
            // answer at (0.38, 0.32) lies inside and the one at (0.66, 0.27) to the right of it.
            model->updateTargetDataCorrectLocationsWithCoordinates(sampleRegionCorners());
            m_controller->updateTargetResults();
        }
        QWidget *window = m_controller->window();
        // The Qt::Widget flag makes the window an ordinary child drawn inside the host instead of
        // a window of its own. Changing the parent also hides a widget, hence the show() at the
        // end.
        window->setParent(this, Qt::Widget);
        window->setGeometry(0, 0, 800, 560);
        setFixedSize(800, 560);
        window->show();
    }

private:
    // Members are destroyed before the QWidget base deletes its children, so the controller goes
    // first, while the host that holds its window is still a widget.
    std::unique_ptr<TWTargetGradingWindowController> m_controller;
};

const ScreenGallery::Registration gradingUngraded(QStringLiteral("TWTargetGradingWindow"),
    QStringLiteral("picture-no-region"), [] { return std::make_unique<GradingWindowHost>(false); });
// Same question and picture as the entry above; the region is the one difference.
const ScreenGallery::Registration gradingRegion(QStringLiteral("TWTargetGradingWindow"),
    QStringLiteral("picture-with-region"), [] { return std::make_unique<GradingWindowHost>(true); });

} // namespace
