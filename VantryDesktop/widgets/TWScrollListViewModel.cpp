/*
 * Keeps the pick list's rows and sizes as plain data; new values replace the rows without telling
 * the view, which shows them only once it is reloaded.
 */
#include "widgets/TWScrollListViewModel.h"

#include "widgets/WidgetsLog.h"

TWScrollListViewModel::TWScrollListViewModel()
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "TWScrollListViewModel");
}

TWScrollListViewModel::~TWScrollListViewModel()
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "~TWScrollListViewModel");
}

void TWScrollListViewModel::setupWithValuesInArray(const QStringList &values)
{
    QList<TWScrollListViewTableAdapter> rows;
    rows.reserve(values.size());
    for (const QString &value : values)
        rows.append({ value });
    m_rows = rows;
}
