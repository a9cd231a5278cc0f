/*
 * Answers a save request with an absolute path and the index of a format. realInstance() picks
 * between a Qt file dialog and a panel that answers from environment variables without showing
 * anything. The dialog starts in the folder from startingDirectory() and keeps its proposed name
 * and suffix in step with the chosen filter. The unattended panel hands the request to
 * unattendedChoice(), which works out the path from its arguments alone, and logs the outcome.
 */
#include "SavePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

Q_DECLARE_LOGGING_CATEGORY(lcAlerts)

namespace {

QString filterOf(const SavePanelFormat &format)
{
    return QStringLiteral("%1 (*.%2)").arg(format.title, format.extension);
}

class FileDialogSavePanel : public SavePanel {
public:
    std::optional<SavePanelChoice> runModal(const SavePanelRequest &request) override
    {
        // On the heap: the window it belongs to may go while it is up (a live session ending), and takes it
        // along.
        const QPointer<QFileDialog> dialog
            = new QFileDialog(request.parent, request.title, startingDirectory(request));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setWindowModality(Qt::ApplicationModal);
        QStringList filters;
        for (const SavePanelFormat &format : request.formats)
            filters.append(filterOf(format));
        dialog->setNameFilters(filters);
        // The index comes from indexOf(), which gives -1 for an unknown filter; the name and
        // suffix then stay as they are.
        auto choose = [&](int index) {
            if (index < 0 || index >= request.formats.size())
                return;
            dialog->setDefaultSuffix(request.formats[index].extension);
            dialog->selectFile(request.formats[index].fileName);
        };
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
            [&](const QString &filter) { choose(int(filters.indexOf(filter))); });
        if (!filters.isEmpty()) {
            dialog->selectNameFilter(filters.first());
            // filterSelected reports the user's choices, so the first format's name and suffix are
            // set by hand here.
            choose(0);
        }
        const int result = dialog->exec();
        // The pointer is null when the parent was destroyed during exec() and took the dialog with
        // it; that counts as a cancel.
        if (dialog == nullptr)
            return std::nullopt;
        // Both answers are read before the dialog is deleted, whatever the result was.
        const QStringList files = dialog->selectedFiles();
        const QString filter = dialog->selectedNameFilter();
        delete dialog.data();
        if (result != QDialog::Accepted || files.isEmpty())
            return std::nullopt;
        SavePanelChoice choice;
        choice.filePath = QFileInfo(files.first()).absoluteFilePath();
        // A filter that is not in the list gives -1, which becomes the first format.
        choice.formatIndex = std::max(0, int(filters.indexOf(filter)));
        return choice;
    }
};

class UnattendedSavePanel : public SavePanel {
public:
    std::optional<SavePanelChoice> runModal(const SavePanelRequest &request) override
    {
        const auto choice = unattendedChoice(request, qEnvironmentVariable("KELO_SAVE_PANEL_AUTO_ANSWER"),
            qEnvironmentVariable("KELO_SAVE_PANEL_AUTO_FORMAT"));
        qCInfo(lcAlerts).noquote() << "save panel:" << request.title << "-> answered"
                                   << (choice ? choice->filePath : QStringLiteral("Cancel"));
        return choice;
    }
};

} // namespace

std::optional<SavePanelChoice> SavePanel::unattendedChoice(
    const SavePanelRequest &request, const QString &folder, const QString &extension)
{
    if (folder.isEmpty())
        return std::nullopt;
    for (int index = 0; index < request.formats.size(); ++index) {
        const SavePanelFormat &format = request.formats[index];
        if (!extension.isEmpty() && format.extension.compare(extension, Qt::CaseInsensitive) != 0)
            continue;
        // As the dialog would save it: the proposed name, with the format's extension unless it has it.
        QString name = format.fileName.isEmpty() ? QStringLiteral("Untitled") : format.fileName;
        // With extension "txt", "notes" becomes "notes.txt", while "notes.TXT" stays as it is.
        if (!format.extension.isEmpty() && !name.endsWith(u'.' + format.extension, Qt::CaseInsensitive))
            name += u'.' + format.extension;
        // Only the last component of the proposed name is used: "a/b.txt" lands in the folder as
        // "b.txt".
        return SavePanelChoice { QFileInfo(QDir(folder), QFileInfo(name).fileName()).absoluteFilePath(),
            index };
    }
    return std::nullopt;
}

QString SavePanel::startingDirectory(const SavePanelRequest &request)
{
    if (!request.directory.isEmpty())
        return request.directory;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() may name a folder that does not exist, so that is checked before it is
    // used.
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

SavePanel &SavePanel::realInstance()
{
    // Being set is enough: an empty value still selects the unattended panel, which then answers
    // with a cancel.
    if (qEnvironmentVariableIsSet("KELO_SAVE_PANEL_AUTO_ANSWER")) {
        static UnattendedSavePanel unattended;
        return unattended;
    }
    static FileDialogSavePanel panel;
    return panel;
}
