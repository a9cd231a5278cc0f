// The results views' entries in the screenshot gallery: the answer graph with 2, 5 and 26 options, each
// before grading (all bars blue) and after (one correct option green, the others red); the target
// results table before and after grading, and the row of answer-points fields.
#include "results/TWGraphView.h"
#include "results/TWGraphViewBarChartRenderer.h"
#include "results/TWTargetResultsTableViewController.h"
#include "results/TWTextFieldsView.h"

#include "records/TargetDataV1.h"
#include "records/TargetGradeLocationV1.h"
#include "records/TargetGradedAnswerPointV1.h"

#include <QLineEdit>

#include "gallery/ScreenGallery.h"

namespace {

std::unique_ptr<QWidget> graph(const QList<int> &counts, int correctIndex, QSize size)
{
    auto view = std::make_unique<TWGraphView>();
    view->setRenderer(TWGraphViewBarChartRenderer::barChartRenderer());
    view->setAllowSelection(true);
    QStringList labels;
    auto data = JsonList::create();
    for (qsizetype i = 0; i < counts.size(); ++i) {
        labels.append(QString(QChar(u'A' + int(i))));
        data->append(counts[i]);
    }
    view->setLabels(labels);
    if (correctIndex >= 0)
        view->setCorrect(true, correctIndex);
    view->setData(data);
    view->flushAnimation();
    view->setFixedSize(size);
    return view;
}

const QList<int> kTwo = { 18, 7 };
const QList<int> kFive = { 4, 21, 9, 2, 0 };
const QList<int> kAlphabet = { 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3, 3 };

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
        return graph(kFive, 1, { 600, 360 });
    });
const ScreenGallery::Registration alphabetUngraded(
    QStringLiteral("TWGraphView"), QStringLiteral("26-bars-ungraded"), [] {
        return graph(kAlphabet, -1, { 800, 400 });
    });
const ScreenGallery::Registration alphabetGraded(
    QStringLiteral("TWGraphView"), QStringLiteral("26-bars-graded"), [] {
        return graph(kAlphabet, 5, { 800, 400 });
    });

// A past session of one target question: 12 answers, 5 of them in the correct region once graded.
class GallerySession : public TWResultsSessionSource {
public:
    explicit GallerySession(bool graded)
    {
        m_question = KeloQuestionV5::question();
        m_question->setQuestionType(kQuestionTypeTarget);
        TargetDataV1Ptr data = TargetDataV1::targetData();
        std::vector<TargetGradedAnswerV1Ptr> answers;
        for (int i = 0; i < 12; ++i) {
            TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
            point->setAnswerCorrect(graded && i < 5);
            TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
            answer->setAnswerLocations({ point });
            answers.push_back(answer);
        }
        data->setGradedAnswers(answers);
        if (graded)
            data->setCorrectLocations({ TargetGradeLocationV1::targetGradeLocation() });
        m_question->setTargetData(data);
        m_past = PastSessionV3::pastSession();
    }
    std::vector<KeloQuestionV5Ptr> sortedQuestions() const override { return { m_question }; }
    std::vector<ResultsAdapterPtr> sortedResultsAdapters() const override { return {}; }
    bool isPastSession() const override { return true; }
    PastSessionV3Ptr pastSession() const override { return m_past; }
    qint64 networkActivityCount() const override { return 0; }
    KeloScoreSettingsPtr scoreSettings() const override { return KeloScoreSettings::scoreSettings(); }

private:
    KeloQuestionV5Ptr m_question;
    PastSessionV3Ptr m_past;
};

std::unique_ptr<QWidget> targetTable(bool graded)
{
    auto table = std::make_unique<TWTargetResultsTableViewController>();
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
        for (int i = 0; i < points.size(); ++i)
            view->answerTextFields().value(TWTextFieldsView::answerLabels()[i])->setText(points[i]);
        view->setFixedSize(650, 28);
        return std::unique_ptr<QWidget>(std::move(view));
    });

} // namespace
