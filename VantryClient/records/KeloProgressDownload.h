#pragma once
// One export format that the service offers for a session.

#include "core/JsonValue.h"

#include <memory>

class KeloProgressDownload;
using KeloProgressDownloadPtr = std::shared_ptr<KeloProgressDownload>;

class KeloProgressDownload {
public:
    // No dictionary leaves every field unset.
    explicit KeloProgressDownload(const JsonValue &dictionary = JsonValue());

    // A new record with every field of this one.
    KeloProgressDownloadPtr copy() const;

    const QString &format() const { return m_format; }
    void setFormat(const QString &format) { m_format = format; }
    const QString &extension() const { return m_extension; }
    void setExtension(const QString &extension) { m_extension = extension; }
    // "description"
    const QString &fileDescription() const { return m_fileDescription; }
    void setFileDescription(const QString &fileDescription) { m_fileDescription = fileDescription; }
    const QString &category() const { return m_category; }
    void setCategory(const QString &category) { m_category = category; }
    // "defaultFilename"
    const QString &defaultFileName() const { return m_defaultFileName; }
    void setDefaultFileName(const QString &defaultFileName) { m_defaultFileName = defaultFileName; }
    // The name the export is saved under; set by the export, never read.
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

private:
    QString m_format;
    QString m_extension;
    QString m_fileDescription;
    QString m_category;
    QString m_defaultFileName;
    QString m_fileName;
};
