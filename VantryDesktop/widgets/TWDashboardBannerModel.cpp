/*
 * Keeps the banner's state and announces a change only after the new value is stored, so a handler
 * can read it back through the getters. Setting an equal value emits nothing.
 */
#include "widgets/TWDashboardBannerModel.h"

TWDashboardBannerModel::TWDashboardBannerModel(QObject *parent)
    : QObject(parent)
{
}

void TWDashboardBannerModel::setIsViewHidden(bool hidden)
{
    if (m_isViewHidden == hidden)
        return;
    m_isViewHidden = hidden;
    Q_EMIT isViewHiddenChanged();
}

void TWDashboardBannerModel::setLabelText(const QString &text)
{
    if (m_labelText == text)
        return;
    m_labelText = text;
    Q_EMIT labelTextChanged();
}

void TWDashboardBannerModel::setButtonText(const QString &text)
{
    if (m_buttonText == text)
        return;
    m_buttonText = text;
    Q_EMIT buttonTextChanged();
}

void TWDashboardBannerModel::setBackgroundColor(const QColor &color)
{
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    Q_EMIT backgroundColorChanged();
}

void TWDashboardBannerModel::setActionBlock(ActionBlock block)
{
    // Replacing the block emits no signal; the controller's buttonAction fetches it at each run.
    m_actionBlock = block ? std::move(block) : ActionBlock([] {});
}
