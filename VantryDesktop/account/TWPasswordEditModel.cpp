/*
 * Checks and sends a password change, and holds the error and button state its form shows.
 * setTexts takes in the three texts and clears the last error; changePassword then refuses a
 * mismatch itself or sends the request. State changes are announced by stateChanged, success by
 * passwordUpdated. After an error the button stays off until setTexts is called again.
 */
#include "account/TWPasswordEditModel.h"

#include "account/AccountLog.h"
#include "frame/TWDependencyResolver.h"

#include "service/FacilitatorCredentialedRestApi.h"

#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"

namespace {

// The service's answer for a password it refuses; the reply names the field at fault.
constexpr int kUnprocessableStatus = 422;

} // namespace

TWPasswordEditModel::TWPasswordEditModel(TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
{
}

void TWPasswordEditModel::setTexts(
    const QString &oldPassword, const QString &newPassword, const QString &confirmPassword)
{
    m_old = oldPassword;
    m_new = newPassword;
    m_confirm = confirmPassword;
    m_isErrorShown = false;
    m_errorField = Field::None;
    // One change at a time: a second one sent while the first is unanswered would be refused for the
    // old password the first has already replaced.
    m_isChangeButtonEnabled = allTextFieldsFilled() && !m_isSending;
    emit stateChanged();
}

bool TWPasswordEditModel::allTextFieldsFilled() const
{
    return !m_old.isEmpty() && !m_new.isEmpty() && !m_confirm.isEmpty();
}

void TWPasswordEditModel::showError(Field field, const QString &message)
{
    m_isErrorShown = true;
    m_errorField = field;
    m_errorMessage = Localizer::localizedString(message);
    m_isChangeButtonEnabled = false;
    emit stateChanged();
}

void TWPasswordEditModel::changePassword()
{
    if (m_new != m_confirm)
        showError(Field::ConfirmPassword, QString::fromLatin1(kPasswordMismatchMessage));
    // Catches the mismatch just found as well as an earlier error that no edit has cleared, so
    // unchanged texts are not sent again.
    if (m_isErrorShown) {
        m_isChangeButtonEnabled = false;
        emit stateChanged();
        return;
    }
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    // Leaves before m_isSending is set; otherwise no reply would ever clear it and the button
    // would stay disabled.
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr))
        return;
    qCInfo(lcKeloAccount, "Changing the password");
    // Set before the request goes out, since the reply is what clears it.
    m_isSending = true;
    m_isChangeButtonEnabled = false;
    emit stateChanged();
    api->passwordUpdateWithOldPassword(
        m_old, m_new, m_confirm, MainQueue::bound(this, [this](const RestResult &, const VantryError &error) {
            m_isSending = false;
            if (!error) {
                qCInfo(lcKeloAccount, "Password changed");
                emit passwordUpdated();
                return;
            }
            // Everything but a refusal, a lost connection included, is logged and shown without
            // marking a field.
            if (error.code() != kUnprocessableStatus) {
                logAccountHttpError(error, __LINE__, "passwordUpdate");
                showError(Field::None, QString::fromLatin1(kPasswordChangeCouldNotConnectMessage));
                return;
            }
            // The refusal is the user's to mend, not a fault to report.
            const JsonValue old = error.userInfoValue(QStringLiteral("old"));
            const JsonValue updated = error.userInfoValue(QStringLiteral("new"));
            // The old password is looked at first: if the reply names both fields, only its
            // message is shown.
            if (old.isString())
                showError(Field::OldPassword, old.toString());
            else if (updated.isString())
                showError(Field::NewPassword, updated.toString());
            else {
                // With neither text in the reply there is no message to show, but the form still
                // has to hear that sending is over.
                m_isChangeButtonEnabled = false;
                emit stateChanged();
            }
        }));
}
