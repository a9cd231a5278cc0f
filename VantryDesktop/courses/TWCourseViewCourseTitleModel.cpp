/*
 * Holds the title strip's two values; both setters store first and then signal on each call, even
 * with an unchanged value.
 */
#include "courses/TWCourseViewCourseTitleModel.h"

TWCourseViewCourseTitleModel::TWCourseViewCourseTitleModel(QObject *parent)
    : QObject(parent)
{
}

void TWCourseViewCourseTitleModel::setCourseTitle(const QString &title)
{
    m_courseTitle = title;
    emit courseTitleChanged();
}

void TWCourseViewCourseTitleModel::setIsEditButtonEnabled(bool enabled)
{
    m_isEditButtonEnabled = enabled;
    emit isEditButtonEnabledChanged();
}
