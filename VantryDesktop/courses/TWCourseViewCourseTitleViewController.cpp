/*
 * Keeps the strip's label and button in step with a small model. The update methods write to the
 * model alone, its change signals run the slots that write to the widgets, and a press of the
 * button leaves through edit() as a notification with the button as sender.
 */
#include "courses/TWCourseViewCourseTitleViewController.h"

#include "courses/TWCourseViewCourseTitleModel.h"
#include "ui_TWCourseViewCourseTitleViewController.h"
#include "widgets/TWColor.h"

#include "notifications/NotificationCenter.h"

TWCourseViewCourseTitleViewController::TWCourseViewCourseTitleViewController(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TWCourseViewCourseTitleViewController>())
    , m_model(new TWCourseViewCourseTitleModel(this))
{
    // Creates the label and the button, so it has to come before any line that reaches through
    // m_ui.
    m_ui->setupUi(this);
    QPalette colors = m_ui->titleLabel->palette();
    colors.setColor(QPalette::WindowText, TWColor::accountDashboardTabViewTitleColor());
    m_ui->titleLabel->setPalette(colors);
    // The label and the button follow the model.
    connect(m_model, &TWCourseViewCourseTitleModel::courseTitleChanged, this,
        [this] { m_ui->titleLabel->setText(m_model->courseTitle()); });
    connect(m_model, &TWCourseViewCourseTitleModel::isEditButtonEnabledChanged, this,
        [this] { m_ui->editButton->setEnabled(m_model->isEditButtonEnabled()); });
    // No signal has gone out yet, so the button takes the model's starting value here.
    m_ui->editButton->setEnabled(m_model->isEditButtonEnabled());
    connect(m_ui->editButton, &QPushButton::clicked, this, [this] { edit(); });
}

// Defaulted here because unique_ptr needs the complete Ui class to delete it, and the header only
// forward-declares it.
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
    m_model->setCourseTitle(title);
}

void TWCourseViewCourseTitleViewController::updateEditButtonEnabledState(bool enabled)
{
    m_model->setIsEditButtonEnabled(enabled);
}

void TWCourseViewCourseTitleViewController::edit()
{
    // A disabled button cannot be pressed; a call while it is off asks for nothing either.
    if (!m_model->isEditButtonEnabled())
        return;
    NotificationCenter::defaultCenter().post(QString::fromUtf8(kEditCourseNotification), m_ui->editButton);
}
