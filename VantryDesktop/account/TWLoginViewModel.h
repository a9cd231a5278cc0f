/*
 * Holds what the sign-in form shows as observable properties, and owns the model that carries out
 * the requests. Controls write through the setters and listen to the change signals, while the
 * model reaches this object through the network delegate interface. The window takes the model
 * from here to start a sign-in, passing it the values stored here.
 */
#pragma once
// The sign-in form's state, which the login window's controls show, and the owner of the sign-in
// model; the spinner and the blocking overlay follow the model's running requests.

#include "account/NetworkActivityDelegate.h"
#include "account/TWLoginModel.h"

#include <QObject>
#include <QString>

#include <memory>

// QObject has to stay the first base class, as moc requires; the delegate interface follows it.
class TWLoginViewModel : public QObject, public NetworkActivityDelegate {
    Q_OBJECT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool autoSignIn READ autoSignIn WRITE setAutoSignIn NOTIFY autoSignInChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isError READ isError WRITE setIsError NOTIFY isErrorChanged)
    Q_PROPERTY(bool isErrorViewHidden READ isErrorViewHidden NOTIFY isErrorChanged)
    Q_PROPERTY(bool isSignInButtonEnabled READ isSignInButtonEnabled WRITE setIsSignInButtonEnabled NOTIFY
            isSignInButtonEnabledChanged)
    Q_PROPERTY(bool isProgressIndicatorHidden READ isProgressIndicatorHidden WRITE
            setIsProgressIndicatorHidden NOTIFY isProgressIndicatorHiddenChanged)
    Q_PROPERTY(bool isBlockingOverlayHidden READ isBlockingOverlayHidden WRITE setIsBlockingOverlayHidden
            NOTIFY isBlockingOverlayHiddenChanged)
public:
    TWLoginViewModel(bool autoSignIn, LoginModelDelegate *modelDelegate, TWDependencyResolver &resolver);
    TWLoginViewModel(
        const QString &launchToken, LoginModelDelegate *modelDelegate, TWDependencyResolver &resolver);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool autoSignIn() const { return m_autoSignIn; }
    void setAutoSignIn(bool autoSignIn);
    QString errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString &message);
    bool isError() const { return m_isError; }
    // Also hides or shows the error view.
    void setIsError(bool isError);
    // Derived from the error flag, so it has no setter and shares isErrorChanged. That signal
    // carries isError, the opposite value: a listener interested in the view's hiding must negate
    // the argument or read this property again.
    bool isErrorViewHidden() const { return !m_isError; }
    bool isSignInButtonEnabled() const { return m_isSignInButtonEnabled; }
    void setIsSignInButtonEnabled(bool enabled);
    bool isProgressIndicatorHidden() const { return m_isProgressIndicatorHidden; }
    void setIsProgressIndicatorHidden(bool hidden);
    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }
    void setIsBlockingOverlayHidden(bool hidden);

    // Called by the model with the number of requests running; it overrides whatever was last set
    // by hand for the spinner and the overlay.
    void networkRequestCountUpdated(qint64 count) override;
    // The empty form.
    void reset();
    // The view model keeps ownership: callers must not delete the pointer or use it after the view
    // model is gone.
    TWLoginModel *getModel() const { return m_model.get(); }

signals:
    void emailChanged(const QString &email);
    void passwordChanged(const QString &password);
    void autoSignInChanged(bool autoSignIn);
    void errorMessageChanged(const QString &message);
    void isErrorChanged(bool isError);
    void isSignInButtonEnabledChanged(bool enabled);
    void isProgressIndicatorHiddenChanged(bool hidden);
    void isBlockingOverlayHiddenChanged(bool hidden);

private:
    QString m_email = QStringLiteral("");
    QString m_password = QStringLiteral("");
    bool m_autoSignIn = false;
    QString m_errorMessage;
    bool m_isError = false;
    bool m_isSignInButtonEnabled = false;
    bool m_isProgressIndicatorHidden = true;
    bool m_isBlockingOverlayHidden = true;
    // Declared last so that the state above is initialised before the model is made with this
    // object as its delegate, and still exists while the model is destroyed.
    std::unique_ptr<TWLoginModel> m_model;
};
