#include "records/KeloProgressDownload.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloProgressDownload::KeloProgressDownload(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    m_format = d->value(u"format"_s).toString();
    m_extension = d->value(u"extension"_s).toString();
    m_fileDescription = d->value(u"description"_s).toString();
    m_category = d->value(u"category"_s).toString();
    m_defaultFileName = d->value(u"defaultFilename"_s).toString();
}

KeloProgressDownloadPtr KeloProgressDownload::copy() const
{
    // Every field, the default file name included: the export names its file from it.
    return std::make_shared<KeloProgressDownload>(*this);
}
