#pragma once
// Opens addresses in the user's default application (web pages in the browser).

#include "CurrentInstance.h"

#include <QUrl>

class UrlOpener : public CurrentInstance<UrlOpener> {
public:
    virtual ~UrlOpener() = default;
    // false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
    static UrlOpener &realInstance();
};
