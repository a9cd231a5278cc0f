/*
 * Holds the state behind the course column: a row adapter for each course in two separate lists,
 * plus the flags for the overlay and the buttons. The flag setters store and then signal, while
 * changes to the rows send no signal, so the caller must fetch adapters and labels again after a
 * setup or a removal.
 */
#include "dashboard/TWDashboardLeftViewModel.h"

#include "dashboard/CourseDictionary.h"

#include "bundle/Localizer.h"
#include "records/KeloCourse.h"

TWDashboardLeftViewModel::TWDashboardLeftViewModel(QObject *parent)
    : QObject(parent)
{
}

void TWDashboardLeftViewModel::setIsBlockingOverlayHidden(bool hidden)
{
    // The value is stored before the signal because listeners read it back from the model. The
    // signal goes out even if the value is unchanged.
    m_isBlockingOverlayHidden = hidden;
    emit isBlockingOverlayHiddenChanged();
}

void TWDashboardLeftViewModel::setIsAddCourseButtonEnabled(bool enabled)
{
    m_isAddCourseButtonEnabled = enabled;
    emit isAddCourseButtonEnabledChanged();
}

void TWDashboardLeftViewModel::setIsDeleteCourseButtonEnabled(bool enabled)
{
    m_isDeleteCourseButtonEnabled = enabled;
    emit isDeleteCourseButtonEnabledChanged();
}

void TWDashboardLeftViewModel::setIsEditCourseButtonEnabled(bool enabled)
{
    m_isEditCourseButtonEnabled = enabled;
    emit isEditCourseButtonEnabledChanged();
}

QString TWDashboardLeftViewModel::activeCoursesDrawerLabelString() const
{
    // The format is translated before the count is filled in, so the lookup key stays the same for
    // any number of courses.
    return Localizer::localizedString(QString::fromLatin1(kActiveCoursesDrawerLabelFormat))
        .arg(m_activeCoursesTableAdapters.size());
}

QString TWDashboardLeftViewModel::archivedCoursesDrawerLabelString() const
{
    return Localizer::localizedString(QString::fromLatin1(kArchivedCoursesDrawerLabelFormat))
        .arg(m_archivedCoursesTableAdapters.size());
}

void TWDashboardLeftViewModel::setupCoursesTableAdapters(
    const CourseDictionaryList &activeCourses, const CourseDictionaryList &archivedCourses)
{
    m_activeCoursesTableAdapters = adaptersOf(activeCourses);
    m_archivedCoursesTableAdapters = adaptersOf(archivedCourses);
}

bool TWDashboardLeftViewModel::removeActiveCourse(const QString &courseId)
{
    return removeCourse(m_activeCoursesTableAdapters, courseId);
}

bool TWDashboardLeftViewModel::removeArchivedCourse(const QString &courseId)
{
    return removeCourse(m_archivedCoursesTableAdapters, courseId);
}

TWCoursesTableRowAdapterList TWDashboardLeftViewModel::adaptersOf(const CourseDictionaryList &courses)
{
    TWCoursesTableRowAdapterList adapters;
    for (qsizetype row = 0; row < courses.size(); ++row) {
        const JsonDictPtr &course = courses.at(row);
        // A null course still gets a row, with an empty name, so row numbers keep matching
        // positions in the source list.
        const QString name
            = course ? course->value(QString::fromLatin1(COURSE_NAME_KEY)).toString() : QString();
        adapters.append(
            std::make_shared<TWCoursesTableRowAdapter>(name, CourseDictionary::identifier(course), row));
    }
    return adapters;
}

bool TWDashboardLeftViewModel::removeCourse(TWCoursesTableRowAdapterList &adapters, const QString &courseId)
{
    if (courseId.isNull())
        return false;
    const auto found
        = std::find_if(adapters.begin(), adapters.end(), [&](const TWCoursesTableRowAdapterPtr &a) {
              // Adapters without an id are skipped explicitly, since a null QString would compare
              // equal to an empty one.
              return !a->courseId().isNull() && a->courseId().compare(courseId, Qt::CaseInsensitive) == 0;
          });
    if (found == adapters.end())
        return false;
    adapters.erase(found);
    // Closes the gap in the numbering: removing row 1 from 0, 1, 2, 3 leaves 0, 2, 3, which become
    // 0, 1, 2. The adapters are shared, so other holders see the new numbers too.
    for (qsizetype row = 0; row < adapters.size(); ++row)
        adapters.at(row)->setRow(row);
    return true;
}
