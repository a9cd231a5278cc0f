// The update window's entries in the screenshot gallery.
#include "gallery/ScreenGallery.h"
#include "update/TWSoftwareUpdateView.h"
#include "update/TWSoftwareUpdateWindowController.h"

#include <QTextBrowser>

namespace {

// Builds the real update window from a reply made up here, with a fixed version and release notes.
// The optional flag is the only thing that differs between the two entries.
std::unique_ptr<QWidget> updateWindow(bool optional)
{
    auto reply = std::make_shared<KeloUpdateCheckResponseV2>();
    reply->setVersion(QStringLiteral("2.1.0"));
    reply->setOptional(optional);
    auto window = std::make_unique<TWSoftwareUpdateWindowController>(
        reply, false, nullptr, SoftwareUpdateWindowContext());
    // Written straight into the notes view once the window exists, so the picture shows the same
    // text each time.
    window->softwareUpdateView()->releaseNotesWebView()->setHtml(
        QStringLiteral("<h3>KELO Dedezeraz 2.1.0</h3><ul><li>Quizzes keep their order when reopened.</li>"
                       "<li>The results window remembers its size.</li><li>Clicker votes reach the service "
                       "faster on slow networks.</li></ul>"));
    return window;
}

// The lambda binds the flag, because a registration takes a builder without arguments.
const ScreenGallery::Registration optionalUpdate(
    QStringLiteral("TWSoftwareUpdateWindow"), QStringLiteral("optional"), [] { return updateWindow(true); });
const ScreenGallery::Registration requiredUpdate(
    QStringLiteral("TWSoftwareUpdateWindow"), QStringLiteral("required"), [] { return updateWindow(false); });

} // namespace
