#include "courses/TWCourseViewCourseTitleViewController.h"

#include "ui_TWCourseViewCourseTitleViewController.h"

#include "notifications/NotificationCenter.h"

TWCourseViewCourseTitleViewController::TWCourseViewCourseTitleViewController(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TWCourseViewCourseTitleViewController>())
{
    m_ui->setupUi(this);
    connect(m_ui->editButton, &QPushButton::clicked, this, [this] {
        NotificationCenter::defaultCenter().post(
            QString::fromUtf8(kEditCourseNotification), m_ui->editButton);
    });
}

TWCourseViewCourseTitleViewController::~TWCourseViewCourseTitleViewController() = default;

QLabel *TWCourseViewCourseTitleViewController::titleLabel() const
{
    return m_ui->titleLabel;
}

QPushButton *TWCourseViewCourseTitleViewController::editButton() const
{
    return m_ui->editButton;
}

void TWCourseViewCourseTitleViewController::updateCourseTitleString(const QString &title)
{
    m_ui->titleLabel->setText(title);
}

void TWCourseViewCourseTitleViewController::updateEditButtonEnabledState(bool enabled)
{
    m_ui->editButton->setEnabled(enabled);
}
