#pragma once
// The course title strip of the course panel: the course's name and an Edit button that asks for the course
// settings.

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace Ui {
class TWCourseViewCourseTitleViewController;
}

inline constexpr char kEditCourseNotification[] = "editCourse";

class TWCourseViewCourseTitleViewController : public QWidget {
    Q_OBJECT
public:
    explicit TWCourseViewCourseTitleViewController(QWidget *parent = nullptr);
    ~TWCourseViewCourseTitleViewController() override;

    QWidget *view() { return this; }
    QLabel *titleLabel() const;
    QPushButton *editButton() const;

    void updateCourseTitleString(const QString &title);
    void updateEditButtonEnabledState(bool enabled);

private:
    std::unique_ptr<Ui::TWCourseViewCourseTitleViewController> m_ui;
};
