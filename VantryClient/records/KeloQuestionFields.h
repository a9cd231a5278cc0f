#pragma once
// The fields that both versions of the question record share, with the constants of questions
// and the reading steps the two versions have in common.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"
#include "records/AnswerScoring.h"

#include <QString>

#include <cstdint>
#include <optional>

// Question types.
inline constexpr uint16_t kQuestionTypeMulti = 1;
inline constexpr uint16_t kQuestionTypeNumer = 2;
inline constexpr uint16_t kQuestionTypeShort = 3;
inline constexpr uint16_t kQuestionTypeLong = 4;
inline constexpr uint16_t kQuestionTypeTarget = 5;
inline constexpr uint16_t kDefaultQuestionTypeMultipleChoice = 1;

// Answer length limits, in characters.
inline constexpr uint16_t kAnswerLengthLimitWeb = 140;
inline constexpr uint16_t kAnswerLengthLimitNumeric = 8;
inline constexpr uint16_t kAnswerLengthLimitMovira = 16;
inline constexpr uint16_t kAnswerLengthLimitUnknown = 16;
inline constexpr uint16_t kDefaultSignificantDigitsToDisplay = 8;

// The keys of one answer bucket.
inline constexpr char kBucketLabelKey[] = "bucketLabel";
inline constexpr char kBucketCountValueKey[] = "countValue";

// The answers of a multiple-choice question.
inline constexpr char kVantryChoiceA[] = "a";
inline constexpr char kVantryChoiceB[] = "b";
inline constexpr char kVantryChoiceC[] = "c";
inline constexpr char kVantryChoiceD[] = "d";
inline constexpr char kVantryChoiceE[] = "e";

class KeloQuestionFields {
public:
    std::optional<VantryID> identifier() const { return m_identifier; }
    void setIdentifier(const std::optional<VantryID> &identifier) { m_identifier = identifier; }
    std::optional<VantryID> sessionId() const { return m_sessionId; }
    void setSessionId(const std::optional<VantryID> &sessionId) { m_sessionId = sessionId; }
    std::optional<VantryDate> dateAdded() const { return m_dateAdded; }
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }
    // Nothing while the question runs.
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    // The shared, changeable list of correct answer texts.
    JsonListPtr correctAnswerData() const { return m_correctAnswerData; }
    void setCorrectAnswerData(const JsonListPtr &correctAnswerData)
    {
        m_correctAnswerData = correctAnswerData;
    }
    bool correctAnswerOther() const { return m_correctAnswerOther; }
    void setCorrectAnswerOther(bool correctAnswerOther) { m_correctAnswerOther = correctAnswerOther; }
    AnswerScoringListPtr answerScoring() const { return m_answerScoring; }
    void setAnswerScoring(const AnswerScoringListPtr &answerScoring) { m_answerScoring = answerScoring; }
    uint64_t questionNumber() const { return m_questionNumber; }
    void setQuestionNumber(uint64_t questionNumber) { m_questionNumber = questionNumber; }
    uint16_t questionType() const { return m_questionType; }
    void setQuestionType(uint16_t questionType) { m_questionType = questionType; }
    uint64_t answerLengthLimit() const { return m_answerLengthLimit; }
    void setAnswerLengthLimit(uint64_t answerLengthLimit) { m_answerLengthLimit = answerLengthLimit; }
    uint16_t answerSignificant() const { return m_answerSignificant; }
    void setAnswerSignificant(uint16_t answerSignificant) { m_answerSignificant = answerSignificant; }
    QString imageURL() const { return m_imageURL; }
    void setImageURL(const QString &imageURL) { m_imageURL = imageURL; }
    QString thumbSmallURL() const { return m_thumbSmallURL; }
    void setThumbSmallURL(const QString &thumbSmallURL) { m_thumbSmallURL = thumbSmallURL; }
    QString thumbLargeURL() const { return m_thumbLargeURL; }
    void setThumbLargeURL(const QString &thumbLargeURL) { m_thumbLargeURL = thumbLargeURL; }
    bool hasThumbnails() const { return m_hasThumbnails; }
    void setHasThumbnails(bool hasThumbnails) { m_hasThumbnails = hasThumbnails; }
    bool screenshotViewable() const { return m_screenshotViewable; }
    void setScreenshotViewable(bool screenshotViewable) { m_screenshotViewable = screenshotViewable; }
    bool resultsViewable() const { return m_resultsViewable; }
    void setResultsViewable(bool resultsViewable) { m_resultsViewable = resultsViewable; }
    double maxPointsPossible() const { return m_maxPointsPossible; }
    void setMaxPointsPossible(double maxPointsPossible) { m_maxPointsPossible = maxPointsPossible; }
    QString instructorFeedback() const { return m_instructorFeedback; }
    void setInstructorFeedback(const QString &instructorFeedback)
    {
        m_instructorFeedback = instructorFeedback;
    }

protected:
    KeloQuestionFields() = default;
    ~KeloQuestionFields() = default;

    // "id", "sessionId", "dateAdded" (always) and "endDate" (when present).
    void readIdentity(const JsonDict &d);
    // The scoring list, only when present; each answer key lower-cased or kept as sent.
    void readAnswerScoring(const JsonDict &d, bool lowerCaseKeys);
    // The question number, type, limits, picture addresses, flags, points and feedback.
    void readDetails(const JsonDict &d);

    // Gives every correct answer a bucket: an answer that no bucket's label equals exactly gets a
    // new bucket {label: the answer, count: 0} under the text of a new random identifier.
    static void addZeroBucketsForCorrectAnswers(JsonDict &buckets, const JsonList &correctAnswers);

    std::optional<VantryID> m_identifier;
    std::optional<VantryID> m_sessionId;
    std::optional<VantryDate> m_dateAdded;
    std::optional<VantryDate> m_endDate;
    JsonListPtr m_correctAnswerData = JsonList::create();
    bool m_correctAnswerOther = false;
    AnswerScoringListPtr m_answerScoring;
    uint64_t m_questionNumber = 0;
    uint16_t m_questionType = kDefaultQuestionTypeMultipleChoice;
    uint64_t m_answerLengthLimit = 0;
    uint16_t m_answerSignificant = 0;
    QString m_imageURL;
    QString m_thumbSmallURL;
    QString m_thumbLargeURL;
    bool m_hasThumbnails = false;
    bool m_screenshotViewable = false;
    bool m_resultsViewable = false;
    double m_maxPointsPossible = 0;
    QString m_instructorFeedback = QStringLiteral("");
};
