// The course form's institution list in the screenshot gallery: a few names, and more than it shows at once,
// hanging under a field as the form places it.
#include "courses/form/TWScrollListView.h"

#include "gallery/ScreenGallery.h"

#include <QLineEdit>

namespace {

constexpr int kWidth = 340;
constexpr int kFieldHeight = 22;
constexpr int kListHeight = 350;

std::unique_ptr<QWidget> institutionList(const QStringList &names)
{
    auto host = std::make_unique<QWidget>();
    host->setFixedSize(kWidth, kFieldHeight + kListHeight);
    QPalette colors = host->palette();
    colors.setColor(QPalette::Window, QColor(236, 236, 236));
    host->setPalette(colors);
    host->setAutoFillBackground(true);
    auto *field = new QLineEdit(host.get());
    field->setGeometry(0, 0, kWidth, kFieldHeight);
    field->setText(names.isEmpty() ? QString() : names.first().left(4));
    auto *list = new TWScrollListView(QRect(0, kFieldHeight, kWidth, kListHeight), host.get());
    list->setData(names);
    list->reloadTable();
    return host;
}

QStringList numberedNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("Northfield Institute of Technology, Campus %1").arg(i);
    return names;
}

const ScreenGallery::Registration fewNames(
    QStringLiteral("TWScrollListView"), QStringLiteral("course-form-three-names"), [] {
        return institutionList(
            { QStringLiteral("Northfield State University"), QStringLiteral("Northfield Community College"),
                QStringLiteral(
                    "Northfield University of Applied Arts and Sciences, School of Continuing Education") });
    });

const ScreenGallery::Registration manyNames(QStringLiteral("TWScrollListView"),
    QStringLiteral("course-form-forty-names"), [] { return institutionList(numberedNames(40)); });

} // namespace
