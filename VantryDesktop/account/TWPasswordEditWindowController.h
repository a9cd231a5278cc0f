#pragma once
// The change-password window: old password, new password and its confirmation, Cancel and Change Password,
// with the inline error of the window toolkit. Built in code. It posts "passwordUpdated" (object: this
// controller) when the service took the change, and then closes; the opener runs it application-modally.

#include "account/TWPasswordEditModel.h"
#include "widgets/TWWindowControllerBase.h"

#include <QPointer>

#include <functional>
#include <memory>

class QDialog;
class QLineEdit;
class QPushButton;
class TWDependencyResolver;

inline constexpr char kChangePasswordTitle[] = "Change Password";

class TWPasswordEditWindowController : public TWWindowControllerBase {
    Q_OBJECT
public:
    explicit TWPasswordEditWindowController(TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWPasswordEditWindowController() override;

    TWPasswordEditModel *model() const { return m_model.get(); }
    QLineEdit *password() const { return m_password; }
    QLineEdit *updatedPassword() const { return m_updatedPassword; }
    QLineEdit *confirmPassword() const { return m_confirmPassword; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *changePasswordButton() const { return m_changePasswordButton; }

    // The instructor's e-mail, given by the opener; the window does not use it.
    QString email() const { return m_email; }
    void setEmail(const QString &email) { m_email = email; }

    // Called once as the window closes, however it is closed.
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

    void cancel();
    void changePassword();

private:
    void controlTextDidChange();
    void updateFromModel();
    void windowWillClose();

    std::unique_ptr<TWPasswordEditModel> m_model;
    QPointer<QDialog> m_dialog;
    QWidget *m_fieldColumn = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_updatedPassword = nullptr;
    QLineEdit *m_confirmPassword = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_changePasswordButton = nullptr;
    QString m_email;
    std::function<void()> m_onClose;
    bool m_closed = false;
};
