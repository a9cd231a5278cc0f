// The real URL opener and file revealer, both over the desktop's URL handlers.
#include "FileRevealer.h"
#include "UrlOpener.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override { return url.isValid() && QDesktopServices::openUrl(url); }
};

class FolderRevealer : public FileRevealer {
public:
    bool revealFile(const QString &filePath) override
    {
        if (filePath.isEmpty())
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
    }
};

} // namespace

UrlOpener &UrlOpener::realInstance()
{
    static DesktopUrlOpener opener;
    return opener;
}

FileRevealer &FileRevealer::realInstance()
{
    static FolderRevealer revealer;
    return revealer;
}
