#pragma once
// The dashboard's empty state: greets an instructor who has no course and offers to create one.

#include <QWidget>

class QLabel;
class QPushButton;

inline constexpr char kCreateACourse[] = "Create a Course";

class TWAddCourseView : public QWidget {
    Q_OBJECT
public:
    // frame is the view's Qt frame in parent; the group is centred on its height at creation. Starts hidden.
    explicit TWAddCourseView(const QRect &frame, QWidget *parent = nullptr);

    // The dashboard enables and disables it with the rest of its controls.
    QPushButton *addNewCourseButton() const { return m_addNewCourseButton; }

    static QLabel *createCourseDescriptionLabelWithText(const QString &text, const QRect &frame);

Q_SIGNALS:
    // "Create a Course" was pressed; whoever shows the view opens the course window.
    void createCourse();

private:
    QPushButton *m_addNewCourseButton = nullptr;
};
