#pragma once
// Test double of the save panel: records each request and answers from a queue of choices; an empty queue
// cancels.

#include "alerts/SavePanel.h"

#include <QList>

class ScriptedSavePanel : public SavePanel {
public:
    void chooseFile(const QString &filePath, int formatIndex = 0)
    {
        m_answers.append(SavePanelChoice { filePath, formatIndex });
    }
    void cancel() { m_answers.append(std::nullopt); }

    std::optional<SavePanelChoice> runModal(const SavePanelRequest &request) override
    {
        m_requests.append(request);
        return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    }

    const QList<SavePanelRequest> &requests() const { return m_requests; }

private:
    QList<SavePanelRequest> m_requests;
    QList<std::optional<SavePanelChoice>> m_answers;
};
