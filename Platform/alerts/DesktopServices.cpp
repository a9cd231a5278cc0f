// The real URL opener and file revealer, both over the desktop's URL handlers.
#include "AlertPresenter.h"
#include "FileRevealer.h"
#include "UrlOpener.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcPlatformAlerts, "platform.alerts", QtInfoMsg)

namespace {

inline constexpr char kNoBrowserMessage[] = "No browser opened the page.";
inline constexpr char kNoBrowserInformative[] = "To see it, open this address in a browser:\n\n%1";
inline constexpr char kCopyAddressButton[] = "Copy Address";
// An opener that fails fails at once; one still running after this has handed the page to a browser,
// which may run on in the opener's place (a later exit is the browser's, not a failure to open).
constexpr qint64 kOpenerFailureWindowMs = 10000;

// Tells the user that nothing opened the address, and offers to copy it.
void tellNotOpened(const QUrl &url)
{
    const QString address = url.toString();
    Alert alert;
    alert.messageText = QString::fromLatin1(kNoBrowserMessage);
    alert.informativeText = QString::fromLatin1(kNoBrowserInformative).arg(address);
    alert.style = AlertStyle::Informational;
    alert.buttons = { QStringLiteral("OK"), QString::fromLatin1(kCopyAddressButton) };
    if (AlertPresenter::current().runModal(alert) == 1 && QGuiApplication::clipboard() != nullptr)
        QGuiApplication::clipboard()->setText(address);
}

class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl &url) override
    {
        if (!url.isValid())
            return false;
        // The desktop's handler, run as Qt would run it, but watched: Qt reports only that it started, and
        // the handler's failure (no browser) would be seen on the console alone.
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty()) {
            if (QDesktopServices::openUrl(url))
                return true;
            qCWarning(lcPlatformAlerts) << "Nothing opens" << url.toString();
            tellNotOpened(url);
            return false;
        }
        // Not owned by the application: a handler still running when the program ends (a browser run in
        // its place) must not be killed with it.
        auto *process = new QProcess;
        QElapsedTimer clock;
        clock.start();
        // Once: a handler that fails to start does not finish, and one that finishes has started.
        const auto ended = [process, clock, url](bool failed, const QString &why) {
            process->deleteLater();
            if (!failed)
                return;
            qCWarning(lcPlatformAlerts) << "The desktop did not open" << url.toString() << ":" << why;
            if (clock.elapsed() < kOpenerFailureWindowMs)
                tellNotOpened(url);
        };
        QObject::connect(
            process, &QProcess::finished, process, [ended](int code, QProcess::ExitStatus status) {
                ended(status != QProcess::NormalExit || code != 0,
                    QStringLiteral("xdg-open ended with %1").arg(code));
            });
        QObject::connect(
            process, &QProcess::errorOccurred, process, [ended, process](QProcess::ProcessError error) {
                if (error == QProcess::FailedToStart)
                    ended(true, process->errorString());
            });
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(opener, { QString::fromUtf8(url.toEncoded()) });
        return true;
    }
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
