#pragma once
// The screenshot gallery: windows and views registered in the states worth looking at, rendered
// offscreen to PNG files named "<name>-<state>.png".
//
// A window or view adds its entries with one registration each, in a file of its feature:
//
//     const ScreenGallery::Registration splashChecking(QStringLiteral("TWSplashScreenWindow"),
//         QStringLiteral("checking"), [] { return std::make_unique<TWSplashScreenWindowController>(); });

#include "alerts/AlertPresenter.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TWDependencyResolver;

class ScreenGallery {
public:
    // Builds the widget in its state; a fixed size set here is kept, else the widget's preferred one.
    using Factory = std::function<std::unique_ptr<QWidget>()>;

    struct Entry {
        QString name;
        QString state;
        Factory make;
    };

    // Registers an entry as the file that holds it loads.
    struct Registration {
        Registration(const QString &name, const QString &state, Factory make);
    };

    static ScreenGallery &shared();
    // The resolver the gallery hands the windows it builds: signed in nowhere, so none of them sends a
    // request.
    static TWDependencyResolver &resolver();
    // A plain widget holding a window and the controller that owns it, which go together with it: an entry
    // hands the gallery one widget, and a controller's window must not outlive the controller.
    static std::unique_ptr<QWidget> framedWithOwner(QObject *owner, QWidget *window);
    // An alert's window as the application's presenter shows it (its alert window, or a message box for
    // more than two buttons), its buttons answering nothing.
    static std::unique_ptr<QWidget> presentedAlert(const Alert &alert);

    void add(const QString &name, const QString &state, Factory make);
    const std::vector<Entry> &entries() const { return m_entries; }

    // "<name>-<state>.png", with anything but letters, digits, '-' and '_' made '_'.
    static QString fileName(const Entry &entry);
    // Shows the widget offscreen, lets it lay itself out and grabs it; a null image if the
    // factory built nothing.
    static QImage render(const Entry &entry);
    // Renders every entry into folder (made if missing). Returns the files written; what could
    // not be rendered or written is described in errors.
    QStringList renderAll(const QString &folder, QStringList *errors) const;

private:
    std::vector<Entry> m_entries;
};
