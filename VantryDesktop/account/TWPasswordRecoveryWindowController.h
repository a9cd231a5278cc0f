#pragma once
// The password-recovery window: a request page (three lines of instructions, the e-mail field, Cancel and
// Send) and, once the service took the request, a confirmation page with Close. A red frame around the
// field and a message under it tell what is wrong with the address. Built in code; it is shown
// application-modally by the login window.

#include "account/TWPasswordRecoveryModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TWDependencyResolver;

inline constexpr char kForgotPasswordTitle[] = "Forgot Password";

class TWPasswordRecoveryWindowController : public QDialog {
    Q_OBJECT
public:
    explicit TWPasswordRecoveryWindowController(TWDependencyResolver &resolver, QWidget *parent = nullptr);
    ~TWPasswordRecoveryWindowController() override;

    TWPasswordRecoveryModel *model() const { return m_model.get(); }
    QWidget *preSentView() const { return m_preSentView; }
    QWidget *postSentView() const { return m_postSentView; }
    QLineEdit *emailField() const { return m_emailField; }
    QPushButton *sendButton() const { return m_sendButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *closeButton() const { return m_closeButton; }
    QFrame *errorRect() const { return m_errorRect; }
    QLabel *errorLabel() const { return m_errorLabel; }
    // Whether any part of the error display shows.
    bool errorMessageIsVisible() const;

    // Called once as the window closes, however it is closed.
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

    void send();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *page(QWidget *container);
    QLabel *line(QWidget *page, const QString &text, int top);
    QPushButton *pushButton(QWidget *page, const QString &title, int left, int bottomGap);
    void updateFromModel();

    std::unique_ptr<TWPasswordRecoveryModel> m_model;
    QWidget *m_preSentView = nullptr;
    QWidget *m_postSentView = nullptr;
    QLineEdit *m_emailField = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QFrame *m_errorRect = nullptr;
    QLabel *m_errorRectErrorIndicator = nullptr;
    QLabel *m_errorLabelErrorIndicator = nullptr;
    QLabel *m_errorLabel = nullptr;
    std::function<void()> m_onClose;
    bool m_closed = false;
};
