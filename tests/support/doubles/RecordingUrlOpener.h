#pragma once
// Test double of the URL opener: records the addresses it was asked to open and opens nothing.

#include "alerts/UrlOpener.h"

#include <QList>

class RecordingUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override
    {
        m_urls.append(url);
        return true;
    }
    const QList<QUrl> &urls() const { return m_urls; }

private:
    QList<QUrl> m_urls;
};
