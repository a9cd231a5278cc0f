#pragma once
// One row of a course table: the course's name and id as the row shows and reports them, its place in
// its list, and whether its attendance indicator is hidden.

#include <QList>
#include <QString>

#include <memory>

class TWCoursesTableRowAdapter {
public:
    // The indicator starts hidden.
    TWCoursesTableRowAdapter(const QString &courseName, const QString &courseId, qint64 row)
        : m_courseName(courseName)
        , m_courseId(courseId)
        , m_row(row)
    {
    }

    QString courseName() const { return m_courseName; }
    // The course dictionary's "id"; null for a course without one.
    QString courseId() const { return m_courseId; }
    qint64 row() const { return m_row; }
    void setRow(qint64 row) { m_row = row; }
    bool isAttendanceInfoLoadingAnimationHidden() const { return m_isAttendanceInfoLoadingAnimationHidden; }
    void setIsAttendanceInfoLoadingAnimationHidden(bool hidden)
    {
        m_isAttendanceInfoLoadingAnimationHidden = hidden;
    }

private:
    QString m_courseName;
    QString m_courseId;
    qint64 m_row;
    bool m_isAttendanceInfoLoadingAnimationHidden = true;
};

using TWCoursesTableRowAdapterPtr = std::shared_ptr<TWCoursesTableRowAdapter>;
// Shared between the column's model and the table that shows it.
using TWCoursesTableRowAdapterList = QList<TWCoursesTableRowAdapterPtr>;
