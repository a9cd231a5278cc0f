#include "SavePanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString filterOf(const SavePanelFormat &format)
{
    return QStringLiteral("%1 (*.%2)").arg(format.title, format.extension);
}

class FileDialogSavePanel : public SavePanel {
public:
    std::optional<SavePanelChoice> runModal(const SavePanelRequest &request) override
    {
        QFileDialog dialog(request.parent, request.title, startingDirectory(request));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setWindowModality(Qt::ApplicationModal);
        QStringList filters;
        for (const SavePanelFormat &format : request.formats)
            filters.append(filterOf(format));
        dialog.setNameFilters(filters);
        auto choose = [&](int index) {
            if (index < 0 || index >= request.formats.size())
                return;
            dialog.setDefaultSuffix(request.formats[index].extension);
            dialog.selectFile(request.formats[index].fileName);
        };
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString &filter) { choose(int(filters.indexOf(filter))); });
        if (!filters.isEmpty()) {
            dialog.selectNameFilter(filters.first());
            choose(0);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        SavePanelChoice choice;
        choice.filePath = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
        choice.formatIndex = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
        return choice;
    }
};

} // namespace

QString SavePanel::startingDirectory(const SavePanelRequest &request)
{
    if (!request.directory.isEmpty())
        return request.directory;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

SavePanel &SavePanel::realInstance()
{
    static FileDialogSavePanel panel;
    return panel;
}
