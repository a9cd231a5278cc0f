#pragma once
// The change-password form's state: the old password, the new one and its confirmation, whether Change
// Password may be pressed, and the message with the field it is about. It checks that the two new
// passwords agree and sends the change over the signed-in service.

#include <QObject>
#include <QString>

class TWDependencyResolver;

inline constexpr char kPasswordUpdatedNotification[] = "passwordUpdated";
inline constexpr char kPasswordMismatchMessage[] = "Passwords do not match.";
inline constexpr char kPasswordChangeCouldNotConnectMessage[] = "Could not connect";

class TWPasswordEditModel : public QObject {
    Q_OBJECT
public:
    // Where the message shows: at a field, or in the message area alone.
    enum class Field { None, OldPassword, NewPassword, ConfirmPassword };
    Q_ENUM(Field)

    explicit TWPasswordEditModel(TWDependencyResolver &resolver, QObject *parent = nullptr);

    QString oldPassword() const { return m_old; }
    QString newPassword() const { return m_new; }
    QString confirmPassword() const { return m_confirm; }
    // An edit: the message goes, and the button follows the fields.
    void setTexts(const QString &oldPassword, const QString &newPassword, const QString &confirmPassword);

    bool allTextFieldsFilled() const;
    bool isChangeButtonEnabled() const { return m_isChangeButtonEnabled; }
    bool isErrorShown() const { return m_isErrorShown; }
    QString errorMessage() const { return m_errorMessage; }
    Field errorField() const { return m_errorField; }

    // Checks the confirmation, then sends the change; differing new passwords never leave the form.
    void changePassword();

signals:
    void stateChanged();
    // The service took the new password.
    void passwordUpdated();

private:
    void showError(Field field, const QString &message);

    TWDependencyResolver &m_resolver;
    QString m_old;
    QString m_new;
    QString m_confirm;
    bool m_isChangeButtonEnabled = false;
    bool m_isSending = false;
    bool m_isErrorShown = false;
    QString m_errorMessage;
    Field m_errorField = Field::None;
};
