/*
 * Keeps a drawer header's state and signals its changes; the picture name is not stored but worked
 * out from the collapsed flag at each read, so setting the flag announces both.
 */
#include "widgets/TWDrawerModel.h"

#include "widgets/WidgetsLog.h"

TWDrawerModel::TWDrawerModel(const QString &label, bool isDrawerCollapsed, const QColor &backgroundColor,
    const QColor &textColor, const QVariantMap &userInfo, QObject *parent)
    : QObject(parent)
    , m_isDrawerCollapsed(isDrawerCollapsed)
    , m_label(label.isNull() ? QStringLiteral("") : label)
    , m_backgroundColor(backgroundColor.isValid() ? backgroundColor : QColor(Qt::white))
    , m_textColor(textColor.isValid() ? textColor : QColor(Qt::black))
    , m_userInfo(userInfo)
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, Q_FUNC_INFO, "created");
}

TWDrawerModel::~TWDrawerModel()
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, Q_FUNC_INFO, "released");
}

void TWDrawerModel::setIsDrawerCollapsed(bool isDrawerCollapsed)
{
    // Stored before the signals, so a directly connected slot already reads the new arrow; with no
    // equality check, a slot that always sets the state again would recurse.
    m_isDrawerCollapsed = isDrawerCollapsed;
    emit isDrawerCollapsedChanged();
    emit imageChanged();
}

void TWDrawerModel::updateLabel(const QString &label)
{
    // As in the constructor, so label() never returns a null string.
    m_label = label.isNull() ? QStringLiteral("") : label;
    emit labelChanged();
}

QString TWDrawerModel::image() const
{
    return QString::fromLatin1(m_isDrawerCollapsed ? kDrawerArrowRightImage : kDrawerArrowDownImage);
}
