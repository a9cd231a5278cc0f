#pragma once
// Test double of the synthetic key presses: records the keys asked for and sends nothing.

#include "keys/SyntheticKeys.h"

#include <QList>

class RecordingSyntheticKeys : public SyntheticKeys {
public:
    bool postKeyPress(int virtualKey) override
    {
        m_keys.append(virtualKey);
        return true;
    }
    const QList<int> &keys() const { return m_keys; }
    void clear() { m_keys.clear(); }

private:
    QList<int> m_keys;
};
