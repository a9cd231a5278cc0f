// The results window's entries in the screenshot gallery: a live and a past session of four questions
// (multiple choice graded, numeric, short answer and target graded with a region), each window
// showing one of them; the past windows open with the question strip, as a past session's first
// window does; and a past session without questions.
#include "results/ResultsImages.h"
#include "results/ResultsScreenSamples.h"
#include "results/grading/TWTargetGradingViewModel.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/window/TWResultsWindowController.h"

#include "records/GeometryV1.h"
#include "records/PointV1.h"
#include "records/TargetDataV1.h"
#include "records/TargetGradeLocationV1.h"
#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace: the resource's initialiser is a global function.
static void loadWindowSlideResources()
{
    Q_INIT_RESOURCE(slides);
}

namespace {

using Counts = QList<std::pair<QString, int>>;

// Builds a stopped question whose answers are already counted. Each bucket is keyed by its
// position as text and carries a label and a count: in the multiple-choice sample, key "1" holds
// "b" with 15.
KeloQuestionV5Ptr pollQuestion(uint16_t type, uint64_t number, const Counts &counts)
{
    KeloQuestionV5Ptr question = KeloQuestionV5::question();
    question->setQuestionType(type);
    question->setQuestionNumber(number);
    // The results model takes a question with an end date as stopped, one condition for grading
    // and deleting it. The number spaces the dates by 60, so question 2 ends at 1.7e9 + 120.
    question->setEndDate(VantryDate(1.7e9 + double(number) * 60));
    JsonDictPtr buckets = JsonDict::create();
    for (qsizetype i = 0; i < counts.size(); ++i)
        buckets->insert(QString::number(i),
            JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), counts[i].first },
                { QString::fromLatin1(kBucketCountValueKey), counts[i].second } }));
    question->setQuestionAnswerBuckets(buckets);
    return question;
}

// Puts the graded sample answers and the one correct region into the same target data. The region
// is nested: corners go into a polygon geometry, that into a grade location, and that into a list
// of one.
KeloQuestionV5Ptr targetQuestion(uint64_t number)
{
    KeloQuestionV5Ptr question = KeloQuestionV5::question();
    question->setQuestionType(kQuestionTypeTarget);
    question->setQuestionNumber(number);
    question->setEndDate(VantryDate(1.7e9 + double(number) * 60));
    TargetDataV1Ptr data = TargetDataV1::targetData();
    data->setGradedAnswers(sampleTargetAnswers(true));
    GeometryV1Ptr geometry = GeometryV1::geometry();
    geometry->setClassName(QString::fromLatin1(kPolygonClassName));
    geometry->setCoordinates(sampleRegionCorners());
    TargetGradeLocationV1Ptr region = TargetGradeLocationV1::targetGradeLocation();
    region->setGeometry(geometry);
    data->setCorrectLocations({ region });
    question->setTargetData(data);
    return question;
}

QImage slide(const char *name)
{
    loadWindowSlideResources();
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(":/slides/%1.svg").arg(QLatin1String(name))).render(&painter);
    return image;
}

// Four questions of a session with their pictures, or none (a past session that asked nothing).
class GallerySession : public TWResultsSessionSource {
public:
    // The past record is made before the early return, so an empty past session still has a name
    // and date for the window's title.
    explicit GallerySession(bool past, bool empty = false)
    {
        if (past) {
            m_past = PastSessionV3::pastSession();
            m_past->setSessionName(GalleryText::outside(QStringLiteral("Biology 101 - Week 3")));
            m_past->setDateAdded(VantryDate(1.7e9));
        }
        if (empty)
            return;
        KeloQuestionV5Ptr choice = pollQuestion(kQuestionTypeMulti, 1,
            { { QStringLiteral("a"), 4 }, { QStringLiteral("b"), 15 }, { QStringLiteral("c"), 6 },
                { QStringLiteral("d"), 2 }, { QStringLiteral("e"), 1 } });
        choice->correctAnswerData()->append(QStringLiteral("b"));
        m_questions = { choice,
            pollQuestion(kQuestionTypeNumer, 2,
                { { QStringLiteral("42"), 11 }, { QStringLiteral("40"), 3 }, { QStringLiteral("4.2"), 2 },
                    { QStringLiteral("Invalid Response"), 1 } }),
            pollQuestion(kQuestionTypeShort, 3,
                { { GalleryText::outside(QStringLiteral("photosynthesis")), 9 },
                    { GalleryText::outside(QStringLiteral("respiration")), 4 },
                    { GalleryText::outside(QStringLiteral("osmosis")), 2 } }),
            targetQuestion(4) };
        // Pictures pair with questions by position, and sortedResultsAdapters indexes this list
        // with the question's index, so a question added above needs its picture here at the same
        // place.
        m_pictures = {
            slide("slide-chart"), slide("slide-choices"), slide("slide-chart"),
            ResultsImages::pixmap(QString::fromLatin1(kTargetQuestionSampleImage), QSize(1280, 800)).toImage()
        };
    }
    std::vector<KeloQuestionV5Ptr> sortedQuestions() const override { return m_questions; }
    // Adapters are made anew on each call but are handed the same picture data, so its cacheKey
    // stays the same between refreshes. Thumbnails keep the picture's proportions within 320 by
    // 180: a 1280 by 720 slide fills that, while 1280 by 800 shrinks to 288 by 180.
    std::vector<ResultsAdapterPtr> sortedResultsAdapters() const override
    {
        std::vector<ResultsAdapterPtr> adapters;
        for (std::size_t i = 0; i < m_questions.size(); ++i)
            adapters.push_back(std::make_shared<ResultsAdapter>(
                m_questions[i], m_pictures[i], m_pictures[i].scaled(320, 180, Qt::KeepAspectRatio)));
        return adapters;
    }
    bool isPastSession() const override { return m_past != nullptr; }
    PastSessionV3Ptr pastSession() const override { return m_past; }
    // Zero reads as idle, without which the results model would mark no question gradable or
    // deletable.
    qint64 networkActivityCount() const override { return 0; }
    KeloScoreSettingsPtr scoreSettings() const override { return KeloScoreSettings::scoreSettings(); }
    // The session's news come from here, as a live session's do (a question started).
    QObject *notificationSender() const override { return const_cast<QObject *>(&m_sender); }

private:
    QObject m_sender;
    std::vector<KeloQuestionV5Ptr> m_questions;
    std::vector<QImage> m_pictures;
    PastSessionV3Ptr m_past;
};

// The window inside a host that owns its controller, as the results windows collection would.
class ResultsWindowHost : public QWidget {
public:
    ResultsWindowHost(bool past, qint64 questionIndex, bool empty = false)
        : m_controller(
            std::make_unique<TWResultsWindowController>(std::make_shared<GallerySession>(past, empty), !past))
    {
        QWidget *window = m_controller->window();
        window->setParent(this, Qt::Widget);
        window->setMinimumSize(0, 0);
        window->setGeometry(0, 0, 720, 560);
        if (past)
            m_controller->toggleResultsSlidePanel();
        m_controller->updateState();
        // The question is chosen only after a first update. To the model, index 0 with no selected
        // question means that nothing was chosen yet, and a live session would then move to its
        // last question, index 3, instead of the multiple-choice one.
        m_controller->model()->setSelectedQuestionIndex(questionIndex);
        m_controller->updateState();
        m_controller->multipleChoiceResultsViewController()->graphView()->flushAnimation();
        setFixedSize(window->size());
        window->show();
    }
    // The body runs before the controller member, and then the QWidget base with its child
    // widgets, are destroyed, so cleanup still has them in place.
    ~ResultsWindowHost() override { m_controller->cleanup(); }

private:
    std::unique_ptr<TWResultsWindowController> m_controller;
};

struct Shown {
    const char *state;
    qint64 index;
};
// The indices follow the order of m_questions in GallerySession; reordering the questions there
// without this table would put the wrong question under a name.
constexpr Shown kShown[]
    = { { "multiple-choice", 0 }, { "numeric", 1 }, { "short-answer", 2 }, { "target", 3 } };

// Filled during static initialisation with nine entries: four questions in a live and a past
// window, named like "live-numeric", and the one without questions. Only factories are stored, so
// a session and its window are built when an entry's factory is called; past and shown are
// captured by value, as the loop variables are gone by then.
const std::vector<ScreenGallery::Registration> registrations = [] {
    std::vector<ScreenGallery::Registration> out;
    for (const bool past : { false, true })
        for (const Shown &shown : kShown)
            out.emplace_back(QStringLiteral("TWResultsWindow"),
                QStringLiteral("%1-%2").arg(
                    QLatin1String(past ? "past" : "live"), QLatin1String(shown.state)),
                [past, shown] { return std::make_unique<ResultsWindowHost>(past, shown.index); });
    out.emplace_back(QStringLiteral("TWResultsWindow"), QStringLiteral("past-no-questions"),
        [] { return std::make_unique<ResultsWindowHost>(true, 0, true); });
    return out;
}();

} // namespace
