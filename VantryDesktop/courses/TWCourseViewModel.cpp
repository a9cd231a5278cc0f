/*
 * Setters that ignore a value already held, so a signal means a real change. The member is updated
 * before the signal, so a slot that calls the getter reads the new value.
 */
#include "courses/TWCourseViewModel.h"

TWCourseViewModel::TWCourseViewModel(QObject *parent)
    : QObject(parent)
{
}

void TWCourseViewModel::setSessionButtonTitle(const QString &title)
{
    if (m_sessionButtonTitle == title)
        return;
    m_sessionButtonTitle = title;
    Q_EMIT sessionButtonTitleChanged();
}

void TWCourseViewModel::setIsBannerHidden(bool hidden)
{
    if (m_isBannerHidden == hidden)
        return;
    m_isBannerHidden = hidden;
    Q_EMIT isBannerHiddenChanged();
}

void TWCourseViewModel::setIsAttendanceSessionActive(bool active)
{
    if (m_isAttendanceSessionActive == active)
        return;
    m_isAttendanceSessionActive = active;
    Q_EMIT isAttendanceSessionActiveChanged();
}
