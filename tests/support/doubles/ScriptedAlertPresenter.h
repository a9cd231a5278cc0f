#pragma once
// Test double of the alert presenter: records every alert and answers from a queue, with the first button
// once the queue is empty.

#include "alerts/AlertPresenter.h"

#include <QList>

class ScriptedAlertPresenter : public AlertPresenter {
public:
    void answerWith(int buttonIndex) { m_answers.append(buttonIndex); }

    int runModal(const Alert &alert) override
    {
        m_alerts.append(alert);
        return m_answers.isEmpty() ? 0 : m_answers.takeFirst();
    }

    const QList<Alert> &alerts() const { return m_alerts; }
    int pendingAnswers() const { return int(m_answers.size()); }

private:
    QList<Alert> m_alerts;
    QList<int> m_answers;
};
