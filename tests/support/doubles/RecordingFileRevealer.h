#pragma once
// Test double of the file revealer: records the files it was asked to show and opens nothing.

#include "alerts/FileRevealer.h"

#include <QStringList>

class RecordingFileRevealer : public FileRevealer {
public:
    bool revealFile(const QString &filePath) override
    {
        m_files.append(filePath);
        return true;
    }
    const QStringList &files() const { return m_files; }

private:
    QStringList m_files;
};
