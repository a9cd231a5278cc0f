#pragma once
// The password-recovery window's state: the typed address, the one message and whether it shows, and the
// page on screen (the request, or the confirmation once the service took the request). It checks the
// address and sends the reset request to the service; nothing is stored.

#include <QObject>
#include <QString>

class TWDependencyResolver;

inline constexpr char kRecoveryEmailRequiredMessage[] = "Email is required.";
inline constexpr char kRecoveryInvalidEmailMessage[] = "Not a valid email address.";

class TWPasswordRecoveryModel : public QObject {
    Q_OBJECT
public:
    enum class Page { Request, Sent };
    Q_ENUM(Page)

    explicit TWPasswordRecoveryModel(TWDependencyResolver &resolver, QObject *parent = nullptr);

    QString email() const { return m_email; }
    // An edit of the field: a shown message goes with it.
    void setEmail(const QString &text);

    bool isErrorShown() const { return m_isErrorShown; }
    QString errorMessage() const { return m_errorMessage; }
    Page page() const { return m_page; }

    // An empty field keeps a message already shown; otherwise the address must match the e-mail pattern
    // without regard to case.
    bool validateEmail();
    // Validates, then asks the service to mail the reset instructions to the address as typed.
    void send();

signals:
    void stateChanged();

private:
    void showError(const QString &message);
    void hideError();

    TWDependencyResolver &m_resolver;
    QString m_email;
    bool m_isErrorShown = false;
    QString m_errorMessage;
    Page m_page = Page::Request;
};
