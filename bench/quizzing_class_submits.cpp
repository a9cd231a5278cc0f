// A live quiz of 50 questions in a class of 2,000: within 30 seconds every student answers every
// question and submits, each at a pace of their own (done between 15 and 30 s). The service's pushes
// reach the quizzing toolbar as the socket hands them on, in batches of 100 ms (300 batches): the
// answers of the batch, then its submissions. The toolbar runs as in a session, with its start/end
// quiz window up and the dashboard's attendees window shown and refreshed with the class.
//
// One iteration is the whole quiz, with the drawing and queued work each batch leaves. The measure is
// main-thread time per second of pushes (busy_ratio: the iteration's time over the 30 s the pushes
// span); it must stay well under 1 for the toolbar to keep up with the class.
#include "BenchWidgetsMain.h"

#include "quizzing/model/TWQuizzingSessionModel.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"
#include "session/attendees/TWAttendeesWindowController.h"

#include "frame/TWDependencyResolver.h"

#include "doubles/FakeGatewayPort.h"
#include "realtime/FacilitatorSocketApi.h"
#include "records/KeloCourse.h"
#include "records/KeloQuizV1.h"
#include "records/KeloSessionInfoV2.h"
#include "records/ParticipantJoinEvent.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

constexpr int kStudents = 2000;
constexpr int kQuestions = 50;
constexpr double kPushSeconds = 30.0;
constexpr double kBatchSeconds = 0.1;
constexpr int kBatches = int(kPushSeconds / kBatchSeconds);
constexpr int kJoinBatch = 50;

QString studentId(int i)
{
    return QStringLiteral("%1-2222-4333-8444-555555555555").arg(i, 8, 16, QLatin1Char('0')).toUpper();
}

VantryID questionId(int q)
{
    return *VantryID::identifierFromString(
        QStringLiteral("%1-6666-4777-8888-999999999999").arg(q, 8, 16, QLatin1Char('0')));
}

KeloSessionInfoV2Ptr sessionInfo()
{
    JsonListPtr questions = JsonList::create();
    for (int q = 0; q < kQuestions; ++q)
        questions->append(JsonDict::create({ { QStringLiteral("id"), questionId(q).description() },
            { QStringLiteral("questionNumber"), q + 1 }, { QStringLiteral("questionType"), 1 },
            { QStringLiteral("questionAnswerBuckets"), JsonDict::create() } }));
    return KeloSessionInfoV2::sessionInfoFromDictionary(JsonValue(
        JsonDict::create({ { QStringLiteral("session"),
                               JsonDict::create({ { QStringLiteral("sessionName"), QStringLiteral("Quiz 1") },
                                   { QStringLiteral("questionCount"), kQuestions },
                                   { QStringLiteral("defaultQuestionType"), 1 } }) },
            { QStringLiteral("questions"), questions },
            { QStringLiteral("participants"), JsonList::create() } })));
}

struct Batch {
    QList<KeloAnswerUpdatePtr> answers;
    QList<VantryID> submissions;
};

// The class's pushes in 100 ms batches. Every answer is its own update, as the service pushes one an
// answer; the updates of a question within a batch share the question's buckets as they stand at the
// batch's end.
std::vector<Batch> quizPushes()
{
    struct Event {
        double at;
        int student;
        int question; // kQuestions: the submission
    };
    std::mt19937 random(71);
    std::uniform_real_distribution<double> pace(15.0, kPushSeconds);
    std::vector<Event> events;
    events.reserve(size_t(kStudents) * (kQuestions + 1));
    for (int s = 0; s < kStudents; ++s) {
        const double done = pace(random);
        for (int q = 0; q <= kQuestions; ++q)
            events.push_back({ done * (q + 1) / (kQuestions + 1), s, q });
    }
    std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.at < b.at; });

    std::vector<Batch> batches(kBatches);
    std::vector<std::array<int, 5>> counts(kQuestions, std::array<int, 5> {});
    std::vector<int> answered(kQuestions, 0);
    size_t next = 0;
    for (int b = 0; b < kBatches; ++b) {
        const double end = (b + 1) * kBatchSeconds;
        std::vector<std::pair<KeloAnswerUpdatePtr, int>> updates;
        for (; next < events.size() && (events[next].at < end || b + 1 == kBatches); ++next) {
            const Event &event = events[next];
            if (event.question == kQuestions) {
                batches[size_t(b)].submissions.append(
                    *VantryID::identifierFromString(studentId(event.student)));
                continue;
            }
            const int choice = (event.student * 7 + event.question) % 5;
            ++counts[size_t(event.question)][size_t(choice)];
            KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdate();
            update->setQuestionId(questionId(event.question));
            update->setCount(++answered[size_t(event.question)]);
            update->setUserAnswers(
                JsonList::create({ JsonDict::create({ { QStringLiteral("userId"), studentId(event.student) },
                    { QStringLiteral("name"), QStringLiteral("Student %1").arg(event.student) },
                    { QStringLiteral("answer"), QString(QChar(u'a' + choice)) },
                    { QStringLiteral("userAnswerCount"), event.question + 1 },
                    { QStringLiteral("isClicker"), false } }) }));
            updates.emplace_back(update, event.question);
        }
        QHash<int, JsonDictPtr> buckets;
        for (auto &[update, question] : updates) {
            if (!buckets.contains(question)) {
                JsonDictPtr made = JsonDict::create();
                for (int c = 0; c < 5; ++c)
                    made->insert(QString(QChar(u'a' + c)),
                        JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), QString(QChar(u'a' + c)) },
                            { QString::fromLatin1(kBucketCountValueKey),
                                counts[size_t(question)][size_t(c)] } }));
                buckets.insert(question, made);
            }
            update->setQuestionAnswerBuckets(buckets.value(question));
            batches[size_t(b)].answers.append(update);
        }
    }
    return batches;
}

// The toolbar of a started quiz with the class joined and the attendees window shown.
class LiveQuiz {
public:
    LiveQuiz()
    {
        GatewayPort::setCurrent(&m_gateway);
        QuizzingSessionWindowArguments arguments;
        arguments.quiz = KeloQuizV1::quiz();
        arguments.quiz->setNumberOfQuestions(kQuestions);
        arguments.courseDictionary = JsonDict::create(
            { { QStringLiteral("id"), QStringLiteral("3f2a1b0c-4d5e-4f60-8a7b-9c0d1e2f3a4b") },
                { QStringLiteral("name"), QStringLiteral("Physics") } });
        arguments.course = KeloCourse::setupCourseFromDictionary(JsonValue(arguments.courseDictionary));
        arguments.sessionId = VantryID::randomVantryID();
        m_toolbar = std::make_unique<TWQuizzingSessionWindowController>(arguments, m_resolver);
        m_toolbar->model()->setSessionInfo(sessionInfo());
        m_attendees = std::make_unique<TWAttendeesWindowController>(
            nullptr, nullptr, false, std::weak_ptr<FacilitatorSocketApi>(), m_resolver);
        m_toolbar->updateAttendeesWindowController(m_attendees.get());
        m_attendees->updateIsWindowVisible(true);
        if (QWidget *window = m_attendees->window())
            window->show();
        if (QWidget *window = m_toolbar->window())
            window->show();
        QList<ParticipantJoinEventPtr> joined;
        for (int i = 0; i < kStudents; ++i) {
            joined.append(std::make_shared<ParticipantJoinEvent>(
                JsonValue(JsonDict::create({ { QStringLiteral("userId"), studentId(i) },
                    { QStringLiteral("name"), QStringLiteral("Student %1").arg(i) } }))));
            if (joined.size() == kJoinBatch) {
                m_toolbar->sessionJoinedEvent(joined);
                joined.clear();
            }
        }
        m_toolbar->model()->setIsQuizActive(true);
        QCoreApplication::processEvents();
    }

    ~LiveQuiz()
    {
        m_toolbar->cleanup();
        m_toolbar.reset();
        m_attendees.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GatewayPort::setCurrent(nullptr);
    }

    void take(const Batch &batch)
    {
        if (!batch.answers.isEmpty())
            m_toolbar->answerEvent(batch.answers);
        if (!batch.submissions.isEmpty())
            m_toolbar->submitQuizEvent(batch.submissions);
        QCoreApplication::sendPostedEvents();
    }

    qint64 submitted() const { return m_toolbar->model()->submittedQuizzes(); }

private:
    FakeGatewayPort m_gateway;
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWQuizzingSessionWindowController> m_toolbar;
    std::unique_ptr<TWAttendeesWindowController> m_attendees;
};

void BM_ClassOf2000SubmitsA50QuestionQuiz(benchmark::State &state)
{
    const std::vector<Batch> batches = quizPushes();
    using Clock = std::chrono::steady_clock;
    double busy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto quiz = std::make_unique<LiveQuiz>();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        for (const Batch &batch : batches)
            quiz->take(batch);
        busy += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        if (quiz->submitted() != kStudents)
            state.SkipWithError("Not every submission was counted");
        quiz.reset();
        state.ResumeTiming();
    }
    state.counters["busy_ratio"] = busy / (kPushSeconds * double(state.iterations()));
    state.counters["batch_ms"] = 1000.0 * busy / (double(kBatches) * double(state.iterations()));
}
BENCHMARK(BM_ClassOf2000SubmitsA50QuestionQuiz)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The toolbar's cache and settings go to a private folder.
    QTemporaryDir home;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("KELO_TELEMETRY_HOST", "127.0.0.1:9");
    return runWidgetBenchmarks(argc, argv);
}
