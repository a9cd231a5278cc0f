// A live class of 2,000 students answering one question: the service pushes their answers in
// batches of 50, and the polling session model takes each batch as the toolbar hands it on (the
// counts, then the responded marks). Reports batches per second; a second benchmark measures one
// refresh of the results adapters of a session of 20 questions.
//
// The "Pictures" cases run the whole live path of a session of 20 questions with a picture in the
// image cache for each (a 1600 x 1000 JPEG, as a screenshot of a slide is): the toolbar's hand-over
// of each push, the polling session model, the results adapters, an open results window (its view
// model and graph, offscreen) and the attendees table of the class. One iteration is one push of 50
// answers, with the drawing and the queued work it causes; pushes/s must stay far above the 10 a
// second a 1,500-seat hall sends. The target case answers a target question instead, whose picture
// carries a point per answer (up to 2,000). The animation case draws the graph's grow animation at
// 60 frames a second with a push every sixth frame (every 100 ms) and reports the frame times.
#include "BenchWidgetsMain.h"

#include "session/TWPollingSessionModel.h"
#include "session/attendees/TWAttendeesTableViewController.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"

#include "frame/KeloCache.h"
#include "frame/TWDependencyResolver.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/target/TWTargetResultsViewController.h"
#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"

#include "alerts/WindowLevels.h"
#include "core/VantryDate.h"
#include "doubles/FakeGatewayPort.h"
#include "records/KeloCourse.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

constexpr int kStudents = 2000;
constexpr int kBatch = 50;

QString studentId(int i)
{
    return QStringLiteral("%1-2222-4333-8444-555555555555").arg(i, 8, 16, QLatin1Char('0'));
}

// The model with the class joined and the question (and earlier ones) started.
std::unique_ptr<TWPollingSessionModel> liveModel(const VantryID &questionId, int questions)
{
    auto model
        = std::make_unique<TWPollingSessionModel>(nullptr, nullptr, KeloCourse::course(), QString(), nullptr);
    for (int i = 0; i < kStudents; ++i)
        model->addAttendeeWithFirstName(QStringLiteral("Student"), QString::number(i), studentId(i));
    QuestionList list;
    for (int i = 0; i < questions; ++i) {
        KeloQuestionV5Ptr q = KeloQuestionV5::question();
        q->setIdentifier(i + 1 == questions ? questionId : VantryID::randomVantryID());
        q->setQuestionNumber(uint64_t(i + 1));
        list.push_back(q);
    }
    model->setSortedQuestions(list);
    return model;
}

// The pushes of the whole class: each batch carries the counts so far and its 50 students.
std::vector<std::pair<KeloAnswerUpdatePtr, QStringList>> pushes(const VantryID &questionId)
{
    std::vector<std::pair<KeloAnswerUpdatePtr, QStringList>> result;
    int counts[5] = {};
    for (int first = 0; first < kStudents; first += kBatch) {
        KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdate();
        update->setQuestionId(questionId);
        QStringList ids;
        JsonListPtr userAnswers = JsonList::create();
        for (int i = first; i < first + kBatch; ++i) {
            ++counts[i % 5];
            ids.append(studentId(i).toUpper());
            userAnswers->append(JsonDict::create({ { QStringLiteral("userId"), ids.back() } }));
        }
        JsonDictPtr buckets = JsonDict::create();
        for (int c = 0; c < 5; ++c)
            buckets->insert(QString::number(c),
                JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), QString(QChar(u'a' + c)) },
                    { QString::fromLatin1(kBucketCountValueKey), counts[c] } }));
        update->setQuestionAnswerBuckets(buckets);
        update->setUserAnswers(userAnswers);
        update->setCount(first + kBatch);
        result.emplace_back(update, ids);
    }
    return result;
}

void BM_ClassAnswersOneQuestion(benchmark::State &state)
{
    const VantryID questionId = VantryID::randomVantryID();
    const auto batches = pushes(questionId);
    int64_t updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = liveModel(questionId, 1);
        state.ResumeTiming();
        for (const auto &[update, ids] : batches) {
            model->updateResponseData({ update });
            model->didReceiveResponsesFromUsersWithIds(ids);
        }
        updates += int64_t(batches.size());
        state.PauseTiming();
        model->cleanup();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["updates/s"] = benchmark::Counter(double(updates), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassAnswersOneQuestion)->Unit(benchmark::kMillisecond);

void BM_RefreshResultsAdapters(benchmark::State &state)
{
    auto model = liveModel(VantryID::randomVantryID(), int(state.range(0)));
    for (auto _ : state) {
        model->updateResultsAdapters();
        benchmark::DoNotOptimize(model->sortedResultsAdapters().data());
    }
    model->cleanup();
}
BENCHMARK(BM_RefreshResultsAdapters)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// ---- The live path with pictures ----

constexpr int kQuestions = 20;

// A slide's screenshot: gradients, shapes and text, so that the JPEG is as busy as a real one.
QImage slidePicture(int number)
{
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient background(0, 0, 1600, 1000);
    background.setColorAt(0, QColor::fromHsv((number * 37) % 360, 90, 250));
    background.setColorAt(1, QColor::fromHsv((number * 37 + 120) % 360, 160, 120));
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(72);
    painter.setFont(font);
    painter.drawText(QRect(80, 60, 1440, 120), Qt::AlignLeft, QStringLiteral("Question %1").arg(number));
    font.setPixelSize(40);
    painter.setFont(font);
    for (int line = 0; line < 5; ++line) {
        painter.drawText(QRect(120, 240 + line * 120, 1300, 80), Qt::AlignLeft,
            QStringLiteral("%1) An answer that a student may choose, number %2")
                .arg(QChar(u'A' + line))
                .arg(line));
        painter.setBrush(QColor::fromHsv((number * 53 + line * 70) % 360, 200, 220));
        painter.drawEllipse(QPoint(1450, 280 + line * 120), 40, 40);
    }
    return image;
}

bool isExposed(QWidget *window)
{
    return window && window->windowHandle() && window->windowHandle()->isExposed();
}

// The answers of a target question: every push carries all the class's points so far, one each.
void addTargetAnswers(std::vector<std::pair<KeloAnswerUpdatePtr, QStringList>> &pushes)
{
    JsonListPtr answers = JsonList::create();
    for (auto &[update, ids] : pushes) {
        for (const QString &id : ids) {
            const qsizetype n = answers->size();
            const JsonDictPtr point = JsonDict::create({ { QStringLiteral("x"), double(n % 50) / 50 },
                { QStringLiteral("y"), double(n / 50) / 64 } });
            answers->append(JsonDict::create(
                { { QStringLiteral("userId"), id }, { QStringLiteral("answerGraded"), false },
                    { QStringLiteral("answerLocations"), JsonList::create({ point }) } }));
        }
        update->setTargetGradedAnswers(answers->copy());
    }
}

// The toolbar of a live session of 20 questions, each with its picture cached, the class of 2,000
// joined and shown in the attendees table, and the results window open on the last question, which
// is the one being answered: multiple-choice questions, or a target question last.
class PictureSession {
public:
    explicit PictureSession(uint16_t lastQuestionType = kQuestionTypeMulti)
    {
        GatewayPort::setCurrent(&m_gateway);
        const JsonDictPtr course
            = JsonDict::create({ { QStringLiteral("id"), VantryID::randomVantryID().description() },
                { QStringLiteral("name"), QStringLiteral("Physics") } });
        m_toolbar = std::make_unique<TWMasterToolbarWindowController>(course, QString(), m_resolver);
        TWPollingSessionModel *model = m_toolbar->pollingSessionModel();

        m_attendees = std::make_unique<TWAttendeesTableViewController>(model, nullptr, false);
        for (int i = 0; i < kStudents; ++i)
            m_attendees->updateAfterPollingSessionAttendeeDidJoin(
                model->addAttendeeWithFirstName(QStringLiteral("Student"), QString::number(i), studentId(i)));
        m_attendees->view()->resize(320, 480);
        m_attendees->view()->show();

        QuestionList questions;
        for (int i = 0; i < kQuestions; ++i) {
            KeloQuestionV5Ptr question = KeloQuestionV5::question();
            question->setIdentifier(VantryID::randomVantryID());
            question->setQuestionNumber(uint64_t(i + 1));
            question->setQuestionType(i + 1 < kQuestions ? kQuestionTypeMulti : lastQuestionType);
            if (i + 1 < kQuestions)
                question->setEndDate(VantryDate::now());
            KeloCache::saveImageToCache(slidePicture(i + 1), *question->identifier());
            questions.push_back(question);
        }
        model->setSortedQuestions(questions);
        m_questionId = *questions.back()->identifier();
        m_pushes = pushes(m_questionId);
        if (lastQuestionType == kQuestionTypeTarget)
            addTargetAnswers(m_pushes);

        m_toolbar->resultsCollectionController()->unhideWithWindowLevel(kStatusWindowLevel);
        m_results = m_toolbar->resultsCollectionController()->getResultsWindows().first();
        // The windows draw once they are exposed, which the window system's events tell.
        for (int i = 0; i < 100 && !(isExposed(m_results->window()) && isExposed(m_attendees->view())); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
    }

    ~PictureSession()
    {
        m_attendees->cleanup();
        m_toolbar->resultsCollectionController()->closeAll();
        m_toolbar->cleanup();
        m_toolbar.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GatewayPort::setCurrent(nullptr);
    }

    // The next push of the class, as the socket hands it to the toolbar, and the drawing and queued
    // work it leaves for the event loop.
    void push()
    {
        const auto &[update, ids] = m_pushes[m_next];
        m_next = (m_next + 1) % m_pushes.size();
        m_toolbar->answerEvent({ update });
        QCoreApplication::sendPostedEvents();
    }

    TWGraphView *graph() const { return m_results->multipleChoiceResultsViewController()->graphView(); }
    QWidget *targetView() const { return m_results->targetResultsViewController(); }

private:
    FakeGatewayPort m_gateway;
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWMasterToolbarWindowController> m_toolbar;
    std::unique_ptr<TWAttendeesTableViewController> m_attendees;
    TWResultsWindowController *m_results = nullptr;
    VantryID m_questionId;
    std::vector<std::pair<KeloAnswerUpdatePtr, QStringList>> m_pushes;
    std::size_t m_next = 0;
};

void BM_LivePushWithPictures(benchmark::State &state)
{
    PictureSession session;
    if (!session.graph()->isVisible() || !isExposed(session.graph()->window()))
        state.SkipWithError("The results window shows no graph");
    for (auto _ : state)
        session.push();
    state.counters["pushes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LivePushWithPictures)->Unit(benchmark::kMillisecond);

// The same with the last question a target question, whose picture shows a point for every answer.
void BM_LivePushTargetWithPictures(benchmark::State &state)
{
    PictureSession session(kQuestionTypeTarget);
    if (!session.targetView()->isVisible() || !isExposed(session.targetView()->window()))
        state.SkipWithError("The results window shows no target picture");
    for (auto _ : state)
        session.push();
    state.counters["pushes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LivePushTargetWithPictures)->Unit(benchmark::kMillisecond);

// 60 frames a second of the graph's grow animation in the open results window, a push every sixth
// frame. A frame is one animation step and the window's drawing; frame_ms is the mean over all
// frames, push_frame_ms the mean of the frames that carried a push and max_frame_ms the longest
// frame. Each must stay under 16.7 ms for the animation to hold 60 frames a second.
void BM_GraphAnimationWithPicturesAndPushes(benchmark::State &state)
{
    auto seconds = std::make_shared<std::atomic<double>>(1'700'000'000.0);
    VantryDate::setClock([seconds] { return VantryDate(seconds->load()); });
    {
        PictureSession session;
        TWGraphView *graph = session.graph();
        if (!graph->isVisible() || !isExposed(graph->window()))
            state.SkipWithError("The results window shows no graph");
        using Clock = std::chrono::steady_clock;
        double total = 0;
        double pushTotal = 0;
        double longest = 0;
        int64_t frames = 0;
        int64_t pushFrames = 0;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            seconds->store(seconds->load() + 1.0 / 60);
            const bool pushes = frames++ % 6 == 0;
            if (pushes)
                session.push();
            if (graph->isAnimating())
                graph->timerTick();
            QCoreApplication::sendPostedEvents();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            total += ms;
            longest = std::max(longest, ms);
            if (pushes) {
                pushTotal += ms;
                ++pushFrames;
            }
        }
        state.counters["frame_ms"] = frames ? total / double(frames) : 0.0;
        state.counters["push_frame_ms"] = pushFrames ? pushTotal / double(pushFrames) : 0.0;
        state.counters["max_frame_ms"] = longest;
    }
    VantryDate::setClock({});
}
BENCHMARK(BM_GraphAnimationWithPicturesAndPushes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The adapters look up cached pictures: a private cache folder keeps the user's out of it.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    return runWidgetBenchmarks(argc, argv);
}
