// Picking the export formats of the wanted categories.

#include "service/KeloProgressDownloadService.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

KeloProgressDownloadPtr format(const QString &name, const QString &category)
{
    auto format = std::make_shared<KeloProgressDownload>();
    format->setFormat(name);
    format->setCategory(category);
    return format;
}

QStringList names(const std::vector<KeloProgressDownloadPtr> &formats)
{
    QStringList names;
    for (const KeloProgressDownloadPtr &format : formats)
        names.append(format->format());
    return names;
}

TEST(KeloProgressDownloadFilterTest, KeepsTheFormatsOfTheFiltersInTheListsOrder)
{
    struct Case {
        QStringList filters;
        QStringList kept;
    };
    const std::vector<KeloProgressDownloadPtr> formats = { format(u"csv"_s, u"A"_s),
        format(u"xlsx"_s, u"B"_s), format(u"zip"_s, u"A"_s), format(u"lms"_s, u"lms"_s) };
    const Case cases[] = {
        { { u"A"_s }, { u"csv"_s, u"zip"_s } },
        // The list's order, not the filters'.
        { { u"B"_s, u"A"_s }, { u"csv"_s, u"xlsx"_s, u"zip"_s } },
        // Once for each filter a format equals.
        { { u"A"_s, u"A"_s }, { u"csv"_s, u"csv"_s, u"zip"_s, u"zip"_s } },
        // Categories compare exactly.
        { { u"a"_s, u"LMS"_s, u""_s }, {} },
        { {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filters.join(u',').toStdString());
        const std::vector<KeloProgressDownloadPtr> kept
            = KeloProgressDownloadService::filterExportList(formats, c.filters);
        EXPECT_EQ(names(kept), c.kept);
    }
    // The kept formats are the list's own objects.
    EXPECT_EQ(KeloProgressDownloadService::filterExportList(formats, { u"B"_s }).front(), formats[1]);
}

} // namespace
