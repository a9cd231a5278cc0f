#pragma once
// The save panel: asks the user where to save a file, in one of a list of formats whose choice sets the file
// name and extension.

#include "CurrentInstance.h"

#include <QList>
#include <QString>

#include <optional>

class QWidget;

struct SavePanelFormat {
    QString title; // as the format choice shows it
    QString fileName; // the name proposed when this format is chosen
    QString extension; // without the dot
};

struct SavePanelRequest {
    QString title;
    QString directory; // empty: the user's documents folder
    QList<SavePanelFormat> formats; // the first is chosen at first
    QWidget *parent = nullptr;
};

struct SavePanelChoice {
    QString filePath; // absolute, with the chosen format's extension
    int formatIndex = 0; // into the request's formats
};

class SavePanel : public CurrentInstance<SavePanel> {
public:
    virtual ~SavePanel() = default;
    // Runs the panel modally; no value when the user cancelled.
    virtual std::optional<SavePanelChoice> runModal(const SavePanelRequest &request) = 0;
    // The file dialog; when the environment variable KELO_SAVE_PANEL_AUTO_ANSWER names a folder (unattended
    // whole-program runs), a panel that logs each request and answers at once with the proposed file name
    // in that folder, in the first format, or in the first whose extension KELO_SAVE_PANEL_AUTO_FORMAT names.
    static SavePanel &realInstance();
    // What the unattended panel answers: no value when the folder is empty or no format fits.
    static std::optional<SavePanelChoice> unattendedChoice(
        const SavePanelRequest &request, const QString &folder, const QString &extension);
    // Where the panel opens: the request's folder, else the user's documents folder (XDG's
    // XDG_DOCUMENTS_DIR), else the home folder; never the working directory.
    static QString startingDirectory(const SavePanelRequest &request);
};
