#pragma once
// Questions and a session for the results views' tests: target questions with answer points, and a
// session source the tests change between recomputes.

#include "results/window/TWResultsSessionSource.h"

#include "records/TargetDataV1.h"
#include "records/TargetGradeLocationV1.h"
#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"

#include "notifications/NotificationCenter.h"

#include <QObject>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

namespace results_fixtures {

inline AnswerScoringListPtr scoring(std::initializer_list<std::pair<QString, JsonValue>> items)
{
    auto list = std::make_shared<std::vector<AnswerScoringPtr>>();
    for (const auto &[key, score] : items)
        list->push_back(std::make_shared<AnswerScoring>(key, score));
    return list;
}

// Answer buckets as a question holds them: label and count, keyed "0", "1", ... in the given order.
inline JsonDictPtr buckets(std::initializer_list<std::pair<QString, int>> counts)
{
    JsonDictPtr result = JsonDict::create();
    int key = 0;
    for (const auto &[label, count] : counts)
        result->insert(QString::number(key++),
            JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), label },
                { QString::fromLatin1(kBucketCountValueKey), count } }));
    return result;
}

// A target question with `answers` answers of which `correct` lie in the correct region; graded when a
// region is drawn.
inline KeloQuestionV5Ptr targetQuestion(
    int answers, int correct, bool graded, std::initializer_list<std::pair<QString, JsonValue>> items = {})
{
    KeloQuestionV5Ptr q = KeloQuestionV5::question();
    q->setQuestionType(kQuestionTypeTarget);
    TargetDataV1Ptr data = TargetDataV1::targetData();
    std::vector<TargetGradedAnswerV1Ptr> gradedAnswers;
    for (int i = 0; i < answers; ++i) {
        TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
        TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
        point->setAnswerCorrect(i < correct);
        answer->setAnswerLocations({ point });
        gradedAnswers.push_back(answer);
    }
    data->setGradedAnswers(gradedAnswers);
    if (graded)
        data->setCorrectLocations({ TargetGradeLocationV1::targetGradeLocation() });
    q->setTargetData(data);
    q->setAnswerScoring(scoring(items));
    return q;
}

inline KeloQuestionV5Ptr question(uint16_t type, uint64_t number, bool stopped = true)
{
    KeloQuestionV5Ptr q = KeloQuestionV5::question();
    q->setQuestionType(type);
    q->setQuestionNumber(number);
    if (stopped)
        q->setEndDate(VantryDate(1000.0 + double(number)));
    return q;
}

inline KeloScoreSettingsPtr points(double correct, double responding)
{
    KeloScoreSettingsPtr settings = KeloScoreSettings::scoreSettings();
    settings->setPointsCorrectResponse(correct);
    settings->setPointsResponding(responding);
    return settings;
}

// Records one notification's user information.
class Listener : public QObject {
public:
    explicit Listener(const char *name)
    {
        NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), nullptr,
            [this](const Notification &n) { posts.append(n.userInfo); });
    }
    ~Listener() override { NotificationCenter::defaultCenter().removeObserver(this); }
    QList<QVariantMap> posts;
};

// A session whose questions, activity and kind the test sets directly; its news come from sender.
class FakeResultsSession : public TWResultsSessionSource {
public:
    QObject sender;
    std::vector<KeloQuestionV5Ptr> questions;
    PastSessionV3Ptr past;
    qint64 activity = 0;
    KeloScoreSettingsPtr settings = KeloScoreSettings::scoreSettings();

    std::vector<KeloQuestionV5Ptr> sortedQuestions() const override { return questions; }
    std::vector<ResultsAdapterPtr> sortedResultsAdapters() const override
    {
        std::vector<ResultsAdapterPtr> adapters;
        for (const KeloQuestionV5Ptr &q : questions)
            adapters.push_back(std::make_shared<ResultsAdapter>(q, QImage(), QImage()));
        return adapters;
    }
    bool isPastSession() const override { return past != nullptr; }
    PastSessionV3Ptr pastSession() const override { return past; }
    qint64 networkActivityCount() const override { return activity; }
    KeloScoreSettingsPtr scoreSettings() const override { return settings; }
    QObject *notificationSender() const override { return const_cast<QObject *>(&sender); }
};

} // namespace results_fixtures
