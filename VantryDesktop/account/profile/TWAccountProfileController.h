#pragma once
// The signed-in instructor's profile as the window after sign-in shows it: the copy of the profile, the
// account button's title and the avatar picture it reports, the profile panel it fills, the refetch, the
// profile editor it opens and the changes it takes from it, and the web pages behind the panel and the
// editor (the avatar service's site, the find-clicker-ID page). The window shows what it reports and hands
// the institution changes to its own model.

#include "account/profile/TWProfileEditWindowController.h"
#include "records/KeloProfileV2.h"

#include "core/VantryID.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class AvatarDownload;
class QRect;
class QWidget;
class TWDependencyResolver;

class TWProfileView;

class TWAccountProfileController : public QObject {
    Q_OBJECT
public:
    // avatarServiceBase: the avatar service's base address (AvatarDownload::serviceBaseAddress() in the
    // program).
    TWAccountProfileController(
        TWDependencyResolver &resolver, const QString &avatarServiceBase, QObject *parent = nullptr);
    ~TWAccountProfileController() override;

    // Makes the panel (hidden) at frame in container; made once.
    TWProfileView *createProfileView(const QRect &frame, QWidget *container);
    TWProfileView *profileView() const { return m_profileView; }
    // The window the editor opens over.
    void setParentWindow(QWidget *window) { m_parentWindow = window; }
    AvatarDownload *avatarDownload() const { return m_avatarDownload; }
    TWProfileEditWindowController *profileEditWindowController() const { return m_editor; }

    QString firstName() const { return m_firstName; }
    QString lastName() const { return m_lastName; }
    QString instructorEmail() const { return m_instructorEmail; }
    QString instructorRemoteID() const { return m_instructorRemoteID; }
    QString institutionId() const { return m_institutionId; }
    QString institutionName() const { return m_institutionName; }
    // "<first> <last>", the account button's title.
    QString accountTitle() const;
    // The avatar last set (the placeholder until a download ends).
    QImage avatar() const { return m_avatar; }

    // The profile the window was made with: every value, the title, the window model's institution and
    // the avatar download.
    void initializeWithProfile(const KeloProfileV2Ptr &profile);
    // Fetches the profile again, between profileRequestStarted and profileRequestFinished; a failure is only
    // logged. The window model's institution follows the fetched one; this copy's stays.
    void getProfile();
    // Fills the panel and the title with this copy.
    void refreshProfile();
    // Opens the editor with this copy, application-modally over the window.
    void editProfile();
    // Takes what the editor saved, key by key (none after a password change), then refreshes.
    void profileUpdated(const QVariantMap &userInfo);
    // Starts a download of that address's picture; the result arrives with avatarChanged.
    void downloadAvatarImageForInstructorEmail(const QString &email);
    void changePicture();
    void findIDLink();

signals:
    void accountTitleChanged(const QString &title);
    void avatarChanged(const QImage &image);
    // For the window model, from which new courses take their institution.
    void modelInstitutionIdChanged(const std::optional<VantryID> &institutionId);
    void modelInstitutionNameChanged(const QString &institutionName);
    void profileRequestStarted();
    void profileRequestFinished();

private:
    void setInstructorNameForManageProfileButton();
    void setAvatar(const QImage &image);

    TWDependencyResolver &m_resolver;
    AvatarDownload *m_avatarDownload;
    QPointer<TWProfileView> m_profileView;
    QPointer<QWidget> m_parentWindow;
    QPointer<TWProfileEditWindowController> m_editor;
    QString m_firstName;
    QString m_lastName;
    QString m_instructorEmail;
    QString m_instructorRemoteID;
    QString m_institutionId;
    QString m_institutionName;
    QImage m_avatar;
};
