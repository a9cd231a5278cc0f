#pragma once
// What the results window's question strip shows of one question: its number and type texts, its
// pictures, and whether a correct answer has been set. Computed when made; the setters only store.

#include "records/KeloQuestionV5.h"

#include <QImage>
#include <QString>

#include <memory>

inline constexpr char kQuestionNumberFormat[] = "Question %1";
inline constexpr char kQuestionTypeMultipleChoiceText[] = "Multiple Choice";
inline constexpr char kQuestionTypeShortAnswerText[] = "Short Answer";
inline constexpr char kQuestionTypeNumericText[] = "Numeric";
inline constexpr char kQuestionTypeTargetText[] = "Target";
inline constexpr char kQuestionTypeUnknownText[] = "Unknown Question Type";

class ResultsAdapter;
using ResultsAdapterPtr = std::shared_ptr<ResultsAdapter>;

class ResultsAdapter {
public:
    // A null question stands for an empty one ("Question 0", "Multiple Choice", not graded).
    ResultsAdapter(const KeloQuestionV5Ptr &question, const QImage &image, const QImage &thumbnailImage);

    KeloQuestionV5Ptr question() const { return m_question; }
    void setQuestion(const KeloQuestionV5Ptr &question) { m_question = question; }
    // A target question is graded once a correct region is drawn; any other once it has a correct
    // answer or counts every other answer as correct.
    bool isGraded() const { return m_isGraded; }
    void setIsGraded(bool isGraded) { m_isGraded = isGraded; }
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    QImage thumbnailImage() const { return m_thumbnailImage; }
    void setThumbnailImage(const QImage &thumbnailImage) { m_thumbnailImage = thumbnailImage; }
    QString questionNumberString() const { return m_questionNumberString; }
    void setQuestionNumberString(const QString &text) { m_questionNumberString = text; }
    QString questionTypeString() const { return m_questionTypeString; }
    void setQuestionTypeString(const QString &text) { m_questionTypeString = text; }

    static QString questionTypeText(uint16_t questionType);

private:
    KeloQuestionV5Ptr m_question;
    bool m_isGraded = false;
    QImage m_image;
    QImage m_thumbnailImage;
    QString m_questionNumberString;
    QString m_questionTypeString;
};
