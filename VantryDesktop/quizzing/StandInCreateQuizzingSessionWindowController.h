#pragma once
// Stands for the create-quizzing-session window until it is built: the quiz's name (numbered after the
// course's earlier quizzes), its number of questions and points per question, Create and Cancel.

#include "quizzing/QuizzingWindows.h"

#include <QObject>
#include <QPointer>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class StandInWindow;

class StandInCreateQuizzingSessionWindowController : public QObject, public CreateQuizzingSessionWindow {
    Q_OBJECT
public:
    StandInCreateQuizzingSessionWindowController();
    ~StandInCreateQuizzingSessionWindowController() override;

    static CreateQuizzingSessionWindowFactory factory();

    QObject *object() override { return this; }
    QWidget *window() const override;
    void updateQuizCount(int64_t count) override;
    void updatePointsPerQuestion(double points) override;
    KeloQuizV1Ptr getQuizFromModel() const override;
    void blockUI(bool blocked) override;
    bool isUIBlocked() const override { return m_isUIBlocked; }
    void cleanup() override { }

    QPushButton *createButton() const { return m_createButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    void create();
    void cancel();

    QPointer<StandInWindow> m_window;
    QLineEdit *m_nameField = nullptr;
    QSpinBox *m_questionsField = nullptr;
    QDoubleSpinBox *m_pointsField = nullptr;
    QLabel *m_progressLabel = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_isUIBlocked = false;
};
