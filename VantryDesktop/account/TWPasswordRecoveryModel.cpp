/*
 * Checks the typed address, asks the service for a reset mail and turns the outcome into state
 * that listeners read after stateChanged. send() goes on only if validateEmail() passes, and that
 * method shows its own message when it fails. A reply without an error moves m_page to Sent, and
 * nothing here moves it back.
 */
#include "account/TWPasswordRecoveryModel.h"

#include "account/AccountLog.h"
#include "account/TWCreateAccountViewModel.h"
#include "frame/TWDependencyResolver.h"

#include "service/FacilitatorUncredentialedRestApi.h"

#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"

namespace {

constexpr int kBadRequestStatus = 400;

} // namespace

TWPasswordRecoveryModel::TWPasswordRecoveryModel(TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
{
}

void TWPasswordRecoveryModel::setEmail(const QString &text)
{
    m_email = text;
    hideError();
}

void TWPasswordRecoveryModel::showError(const QString &message)
{
    m_isErrorShown = true;
    m_errorMessage = Localizer::localizedString(message);
    emit stateChanged();
}

void TWPasswordRecoveryModel::hideError()
{
    // Typing with no message up therefore causes no signal. The old text stays in m_errorMessage,
    // so readers must look at isErrorShown() first.
    if (!m_isErrorShown)
        return;
    m_isErrorShown = false;
    emit stateChanged();
}

bool TWPasswordRecoveryModel::validateEmail()
{
    if (m_email.isEmpty()) {
        // A second press leaves the message that is up in place.
        if (!m_isErrorShown)
            showError(QString::fromLatin1(kRecoveryEmailRequiredMessage));
        return false;
    }
    hideError();
    if (!TWCreateAccountViewModel::isEmailValid(m_email)) {
        showError(QString::fromLatin1(kRecoveryInvalidEmailMessage));
        return false;
    }
    return true;
}

void TWPasswordRecoveryModel::send()
{
    if (!validateEmail())
        return;
    const auto api = m_resolver.getFacilitatorUncredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr))
        return;
    qCInfo(lcKeloAccount, "Asking for password-reset instructions");
    api->passwordResetWithEmail(
        m_email, MainQueue::bound(this, [this](const RestResult &, const VantryError &error) {
            if (!error) {
                qCInfo(lcKeloAccount, "Password-reset instructions sent");
                // The page is set before either signal, so listeners see Sent at once. hideError()
                // signals only if a message was up, which is why the page change needs an emit of
                // its own.
                m_page = Page::Sent;
                hideError();
                emit stateChanged();
                return;
            }
            logAccountHttpError(error, __LINE__, "passwordReset");
            // The service refuses an address it cannot mail to; anything else leaves the page as it is.
            if (error.code() == kBadRequestStatus)
                showError(QString::fromLatin1(kRecoveryInvalidEmailMessage));
        }));
}
