#pragma once
// The profile editor: primary institution (picked from the search list under its field), first and last
// name, e-mail and instructor remote ID, a way to the change-password window, Cancel and Save, with the
// inline error of the window toolkit and an overlay while the update runs. It posts "profileUpdated"
// (object: this controller) with the saved values when the service took them, and with no values after a
// password change; the opener runs it application-modally and lets it go as it closes.

#include "account/TWPasswordEditWindowController.h"
#include "account/profile/TWSProfileEditModel.h"
#include "widgets/TWScrollListViewController.h"
#include "widgets/TWWindowControllerBase.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TWClickableTextField;
class TWDependencyResolver;
class TWProgressIndicatorView;
struct Notification;

inline constexpr char kProfileUpdatedNotification[] = "profileUpdated";
inline constexpr char kFindIDLinkNotification[] = "findIDLink";
// The saved values in "profileUpdated".
inline constexpr char kProfileEmailKey[] = "email";
inline constexpr char kProfileFirstNameKey[] = "firstName";
inline constexpr char kProfileLastNameKey[] = "lastName";
inline constexpr char kProfileInstructorRemoteKey[] = "instructorRemote";
inline constexpr char kProfileInstitutionIdKey[] = "institutionId";
inline constexpr char kProfileInstitutionNameKey[] = "institutionName";

inline constexpr char kEditProfileTitle[] = "Edit Profile";
inline constexpr char kProfileNewInstitutionMessage[]
    = "New institutions are not supported at this time. Please use an existing institution provided in the "
      "'Primary Institution' field.";
inline constexpr char kProfileCouldNotConnectMessage[] = "Could not connect.";

class TWProfileEditWindowController : public TWWindowControllerBase, public TWScrollListViewDelegate {
    Q_OBJECT
public:
    TWProfileEditWindowController(TWDependencyResolver &resolver, const QString &institutionName,
        const QString &institutionId, const QString &firstName, const QString &lastName, const QString &email,
        const QString &remoteId, QObject *parent = nullptr);
    ~TWProfileEditWindowController() override;

    TWSProfileEditModel *model() const { return m_model.get(); }
    QLineEdit *institutionNameField() const { return m_institutionNameField; }
    QLineEdit *firstNameField() const { return m_firstNameField; }
    QLineEdit *lastNameField() const { return m_lastNameField; }
    QLineEdit *emailField() const { return m_emailField; }
    QLineEdit *instructorRemoteIDField() const { return m_instructorRemoteIDField; }
    QPushButton *editPasswordButton() const { return m_editPasswordButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    TWClickableTextField *findIDLink() const { return m_findIDLink; }
    TWClickableTextField *cantFindYourInstitutionLink() const { return m_cantFindYourInstitutionLink; }
    QWidget *institutionListView() const { return m_institutionListView; }
    QLabel *searchLensImage() const { return m_searchLensImage; }
    TWProgressIndicatorView *progressIndicator() const { return m_progressIndicator; }
    TWScrollListViewController *institutionListViewController() const { return m_list.get(); }
    TWPasswordEditWindowController *passwordEditWindowController() const { return m_passwordEdit; }
    bool isInstitutionSearchPending() const { return m_searchTimer.isActive(); }

    // Called once as the window closes, however it is closed.
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

    bool validateFields() const { return m_model->validateFields(); }
    void blockUI(bool flag);
    void controlsShouldBeEnabled(bool enabled);
    void cantFindYourInstitution();
    void changePassword();
    void save();
    void cancel();
    // Each check fails on a bad value even while another message shows; only then is its own message
    // not put up.
    bool validateInstructorRemoteID();
    bool validateInstitution();
    void institutionSearch();

    // TWScrollListViewDelegate
    void scrollListViewRowWasClicked(const QString &value) override;
    void scrollListViewHeightDidResize(double height) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void controlTextDidChange(QLineEdit *field, const QString &text);
    void updateFromModel();
    void showInstitutionList(bool shown);
    void profileUpdate();
    void profileUpdateFailed(const Notification &notification);
    void endEditing();
    void windowWillClose();

    TWDependencyResolver &m_resolver;
    std::unique_ptr<TWSProfileEditModel> m_model;
    QPointer<QDialog> m_dialog;
    QWidget *m_fieldColumn = nullptr;
    QLineEdit *m_institutionNameField = nullptr;
    QLineEdit *m_firstNameField = nullptr;
    QLineEdit *m_lastNameField = nullptr;
    QLineEdit *m_emailField = nullptr;
    QLineEdit *m_instructorRemoteIDField = nullptr;
    QPushButton *m_editPasswordButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    TWClickableTextField *m_findIDLink = nullptr;
    TWClickableTextField *m_cantFindYourInstitutionLink = nullptr;
    QWidget *m_institutionListView = nullptr;
    QLabel *m_searchLensImage = nullptr;
    TWProgressIndicatorView *m_progressIndicator = nullptr;
    std::unique_ptr<TWScrollListViewController> m_list;
    QPointer<TWPasswordEditWindowController> m_passwordEdit;
    QTimer m_searchTimer;
    bool m_busy = false;
    bool m_closed = false;
    std::function<void()> m_onClose;
};
