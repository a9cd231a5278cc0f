#pragma once
// What the attendees window's "Class Progress" bar shows: the quizzing session whose answered questions it
// measures, its label and background. Without a session it holds an empty one and stays hidden.

#include "live/TWAttendeesQuizzingSession.h"

#include <QColor>
#include <QString>

class TWProgressViewModel {
public:
    // A null label stands for "", an invalid colour for white.
    TWProgressViewModel(const TWAttendeesQuizzingSessionPtr &quizzingSessionModel, const QString &label,
        const QColor &backgroundColor);

    // Never null.
    const TWAttendeesQuizzingSessionPtr &quizzingSessionModel() const { return m_quizzingSessionModel; }
    // Null stands for an empty session.
    void setQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model);
    const QString &label() const { return m_label; }
    const QColor &backgroundColor() const { return m_backgroundColor; }
    bool isProgressViewHidden() const { return m_isProgressViewHidden; }

private:
    TWAttendeesQuizzingSessionPtr m_quizzingSessionModel;
    QString m_label;
    QColor m_backgroundColor;
    bool m_isProgressViewHidden;
};
