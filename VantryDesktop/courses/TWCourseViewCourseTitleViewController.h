#pragma once
// The course title strip of the course panel: the course's name and an Edit button that asks for the course
// settings.

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class TWCourseViewCourseTitleModel;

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
    TWCourseViewCourseTitleModel *model() const { return m_model; }
    QLabel *titleLabel() const;
    QPushButton *editButton() const;

    void updateCourseTitleString(const QString &title);
    void updateEditButtonEnabledState(bool enabled);
    // The Edit button's action: asks for the course settings window, the button as sender.
    void edit();

private:
    std::unique_ptr<Ui::TWCourseViewCourseTitleViewController> m_ui;
    TWCourseViewCourseTitleModel *m_model = nullptr;
};
