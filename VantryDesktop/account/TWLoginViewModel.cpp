/*
 * Keeps the sign-in form's state and announces changes to it. The setters go through one helper
 * that stores a value and emits its signal only when the value differs, so a control and the state
 * can be bound both ways without a loop. The login model made here reports its running requests
 * back to this object, which turns the count into the spinner's and the overlay's visibility.
 */
#include "account/TWLoginViewModel.h"

namespace {

template <typename T, typename Signal>
void assign(T &member, const T &value, TWLoginViewModel *model, Signal signal)
{
    // An equal value ends here: text echoed back by a bound field stops instead of going round
    // again.
    if (member == value)
        return;
    // Stored before the signal, so a slot that calls the getter sees the new value.
    member = value;
    emit(model->*signal)(value);
}

} // namespace

TWLoginViewModel::TWLoginViewModel(
    bool autoSignIn, LoginModelDelegate *modelDelegate, TWDependencyResolver &resolver)
    : m_model(std::make_unique<TWLoginModel>(autoSignIn, modelDelegate, this, resolver))
{
}

TWLoginViewModel::TWLoginViewModel(
    const QString &launchToken, LoginModelDelegate *modelDelegate, TWDependencyResolver &resolver)
    : m_model(std::make_unique<TWLoginModel>(launchToken, modelDelegate, this, resolver))
{
}

void TWLoginViewModel::setEmail(const QString &email)
{
    assign(m_email, email, this, &TWLoginViewModel::emailChanged);
}

void TWLoginViewModel::setPassword(const QString &password)
{
    assign(m_password, password, this, &TWLoginViewModel::passwordChanged);
}

void TWLoginViewModel::setAutoSignIn(bool autoSignIn)
{
    assign(m_autoSignIn, autoSignIn, this, &TWLoginViewModel::autoSignInChanged);
}

void TWLoginViewModel::setErrorMessage(const QString &message)
{
    assign(m_errorMessage, message, this, &TWLoginViewModel::errorMessageChanged);
}

void TWLoginViewModel::setIsError(bool isError)
{
    assign(m_isError, isError, this, &TWLoginViewModel::isErrorChanged);
}

void TWLoginViewModel::setIsSignInButtonEnabled(bool enabled)
{
    assign(m_isSignInButtonEnabled, enabled, this, &TWLoginViewModel::isSignInButtonEnabledChanged);
}

void TWLoginViewModel::setIsProgressIndicatorHidden(bool hidden)
{
    assign(m_isProgressIndicatorHidden, hidden, this, &TWLoginViewModel::isProgressIndicatorHiddenChanged);
}

void TWLoginViewModel::setIsBlockingOverlayHidden(bool hidden)
{
    assign(m_isBlockingOverlayHidden, hidden, this, &TWLoginViewModel::isBlockingOverlayHiddenChanged);
}

void TWLoginViewModel::networkRequestCountUpdated(qint64 count)
{
    // With two requests running, the end of one gives 1 and both stay visible; only a count of 0
    // or less hides them.
    const bool idle = count < 1;
    setIsBlockingOverlayHidden(idle);
    setIsProgressIndicatorHidden(idle);
}

void TWLoginViewModel::reset()
{
    setEmail(QStringLiteral(""));
    setPassword(QStringLiteral(""));
    setAutoSignIn(false);
    // The message text itself is kept; only the flag that shows it is cleared.
    setIsError(false);
    setIsSignInButtonEnabled(false);
    setIsProgressIndicatorHidden(true);
    setIsBlockingOverlayHidden(true);
}
