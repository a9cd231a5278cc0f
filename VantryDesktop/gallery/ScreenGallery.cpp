/*
 * Collects widget factories and turns each into a PNG file. Registration objects add their entries
 * to the shared gallery when they are constructed, and renderAll() later goes through the list in
 * that order, building, showing and grabbing one widget at a time. An entry that fails is reported
 * and skipped, so the rest are still rendered. The alert helpers pack a window and its controller
 * into the single widget that a factory has to return.
 */
#include "gallery/ScreenGallery.h"

#include "frame/TWDependencyResolver.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWWindowPlacement.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QVBoxLayout>

ScreenGallery::Registration::Registration(const QString &name, const QString &state, Factory make)
{
    ScreenGallery::shared().add(name, state, std::move(make));
}

ScreenGallery &ScreenGallery::shared()
{
    // Built at first use, so a registration during static initialization finds the gallery ready
    // whichever source file is initialized first.
    static ScreenGallery gallery;
    return gallery;
}

TWDependencyResolver &ScreenGallery::resolver()
{
    static TWDependencyResolver resolver;
    return resolver;
}

std::unique_ptr<QWidget> ScreenGallery::presentedAlert(const Alert &alert)
{
    // Three or more buttons take the message box; none, one or two take the alert window.
    if (alert.buttons.size() > 2) {
        std::unique_ptr<QMessageBox> box = TWAlertPresenter::messageBoxFor(alert);
        box->setWindowTitle(TWAlertPresenter::windowTitle());
        return box;
    }
    std::unique_ptr<TWAlertWindowController> controller = TWAlertPresenter::alertWindowFor(alert, [](int) {});
    QDialog *window = controller->window();
    TWWindowPlacement::fitToContents(window);
    // release() gives the controller up to the frame, which becomes its parent. The controller
    // thus outlives this function, and its window can still be asked for its size below.
    auto frame = framedWithOwner(controller.release(), window);
    frame->setFixedSize(window->size());
    return frame;
}

void ScreenGallery::add(const QString &name, const QString &state, Factory make)
{
    m_entries.push_back({ name, state, std::move(make) });
}

QString ScreenGallery::fileName(const Entry &entry)
{
    QString base = entry.name + u'-' + entry.state;
    for (QChar &c : base) {
        // The check against 128 keeps to ASCII, as isLetterOrNumber() also accepts accented
        // letters. Name "Login" and state "sign in é" give "Login-sign_in__.png".
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            c = u'_';
    }
    return base + QStringLiteral(".png");
}

QImage ScreenGallery::render(const Entry &entry)
{
    std::unique_ptr<QWidget> widget = entry.make ? entry.make() : nullptr;
    if (!widget)
        return {};
    // WA_Resized tells that the factory set a size itself; adjustSize() would replace it with the
    // preferred one.
    if (!widget->testAttribute(Qt::WA_Resized))
        widget->adjustSize();
    widget->show();
    // Layouts, polishing and queued updates settle before the picture is taken.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Work that was queued while the first pass ran gets another turn.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return widget->grab().toImage();
}

QStringList ScreenGallery::renderAll(const QString &folder, QStringList *errors) const
{
    QStringList written;
    if (!QDir().mkpath(folder)) {
        if (errors)
            errors->append(QStringLiteral("Cannot make the folder %1").arg(folder));
        return written;
    }
    const QDir dir(folder);
    for (const Entry &entry : m_entries) {
        const QString path = dir.filePath(fileName(entry));
        const QImage image = render(entry);
        if (image.isNull()) {
            if (errors)
                errors->append(QStringLiteral("%1: nothing to render").arg(fileName(entry)));
            continue;
        }
        if (!image.save(path, "PNG")) {
            if (errors)
                errors->append(QStringLiteral("%1: cannot write the file").arg(path));
            continue;
        }
        written.append(path);
    }
    return written;
}

// The owner must be on the heap and belong to nobody else, since the frame deletes it as its
// child.
std::unique_ptr<QWidget> ScreenGallery::framedWithOwner(QObject *owner, QWidget *window)
{
    auto frame = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Qt::Widget takes away the window's top-level flags, so a dialog is drawn inside the frame
    // instead of opening separately.
    window->setParent(frame.get(), Qt::Widget);
    layout->addWidget(window);
    owner->setParent(frame.get());
    return frame;
}
