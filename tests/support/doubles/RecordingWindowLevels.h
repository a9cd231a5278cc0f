#pragma once
// Test double of the window levels: records every level asked for and changes no window.

#include "alerts/WindowLevels.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>

class RecordingWindowLevels : public WindowLevels {
public:
    void setWindowLevel(QWidget *window, int level) override
    {
        m_requests.append({ QPointer<QWidget>(window), level });
        m_levels.insert(window, level);
    }
    int windowLevel(const QWidget *window) const override
    {
        return m_levels.value(window, kNormalWindowLevel);
    }

    const QList<QPair<QPointer<QWidget>, int>> &requests() const { return m_requests; }

private:
    QList<QPair<QPointer<QWidget>, int>> m_requests;
    QHash<const QWidget *, int> m_levels;
};
