#pragma once
// What the course title strip shows: the course's name, and whether its Edit button can be pressed.

#include <QObject>
#include <QString>

class TWCourseViewCourseTitleModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString courseTitle READ courseTitle WRITE setCourseTitle NOTIFY courseTitleChanged)
    Q_PROPERTY(bool isEditButtonEnabled READ isEditButtonEnabled WRITE setIsEditButtonEnabled NOTIFY
            isEditButtonEnabledChanged)
public:
    explicit TWCourseViewCourseTitleModel(QObject *parent = nullptr);

    // None until a course is shown.
    QString courseTitle() const { return m_courseTitle; }
    void setCourseTitle(const QString &title);
    bool isEditButtonEnabled() const { return m_isEditButtonEnabled; }
    void setIsEditButtonEnabled(bool enabled);

Q_SIGNALS:
    void courseTitleChanged();
    void isEditButtonEnabledChanged();

private:
    QString m_courseTitle;
    bool m_isEditButtonEnabled = true;
};
