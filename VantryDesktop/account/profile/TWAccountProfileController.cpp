/*
 * Keeps one copy of the signed-in person's profile and passes each change on to the panel, the
 * title and the avatar. Values arrive by three routes: the profile given at the start, a refetch
 * from the service, and the notification an open editor posts after saving. The panel and the
 * editor never call this class directly: they post notifications, observed here with the posting
 * object as sender. An editor gets its values when it is made and reports back by key, so the copy
 * changes only once a save has succeeded.
 */
#include "account/profile/TWAccountProfileController.h"

#include "account/AccountLog.h"
#include "account/TWCreateAccountWindowController.h"
#include "account/profile/AvatarDownload.h"
#include "account/profile/TWProfileEditWindowController.h"
#include "account/profile/TWProfileView.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowFrameMemory.h"

#include "service/FacilitatorCredentialedRestApi.h"

#include "alerts/UrlOpener.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

#include <QWidget>

// The resolver is held by reference and must outlive this object. The avatar download is a child,
// so QObject frees it.
TWAccountProfileController::TWAccountProfileController(
    TWDependencyResolver &resolver, const QString &avatarServiceBase, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
    , m_avatarDownload(new AvatarDownload(avatarServiceBase, this))
{
}

TWAccountProfileController::~TWAccountProfileController()
{
    // The observers' callbacks capture this, so they go first; nothing posted while the editor is
    // torn down can then reach a half-destroyed controller.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The editor is made without a parent, so one still open has to be deleted here. The guarded
    // pointer is null if it has already gone.
    delete m_editor;
}

TWProfileView *TWAccountProfileController::createProfileView(const QRect &frame, QWidget *container)
{
    // A later call returns the existing panel and ignores its frame and container. If the
    // container has destroyed the panel, the guarded pointer is null and a new one is made.
    if (m_profileView != nullptr)
        return m_profileView;
    m_profileView = new TWProfileView(frame, container);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kEditProfileNotification), m_profileView,
        [this](const Notification &) { editProfile(); });
    center.addObserver(this, QString::fromLatin1(kInstructorProfileChangePicturePressedNotification),
        m_profileView, [this](const Notification &) { changePicture(); });
    return m_profileView;
}

QString TWAccountProfileController::accountTitle() const
{
    // The two-argument arg() replaces both places in one pass, so a first name that itself
    // contains "%2" is left as it is.
    return QStringLiteral("%1 %2").arg(m_firstName, m_lastName);
}

void TWAccountProfileController::setInstructorNameForManageProfileButton()
{
    emit accountTitleChanged(accountTitle());
}

// Does not fill the panel's text; that takes a refreshProfile(). A null profile changes nothing
// and emits nothing.
void TWAccountProfileController::initializeWithProfile(const KeloProfileV2Ptr &profile)
{
    if (profile == nullptr)
        return;
    m_firstName = profile->firstName();
    m_lastName = profile->lastName();
    setInstructorNameForManageProfileButton();
    m_instructorEmail = profile->email();
    const std::optional<VantryID> institutionId = profile->institutionId().toIdentifier();
    // A profile without an institution ID is kept as a null string here, while the window model is
    // sent the empty optional.
    m_institutionId = institutionId ? institutionId->description() : QString();
    m_institutionName = profile->institutionName();
    emit modelInstitutionIdChanged(institutionId);
    emit modelInstitutionNameChanged(m_institutionName);
    m_instructorRemoteID = profile->instructorRemote();
    downloadAvatarImageForInstructorEmail(m_instructorEmail);
}

void TWAccountProfileController::getProfile()
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    // Returns before profileRequestStarted, so a listener is never left waiting for a finish that
    // won't come.
    if (api == nullptr) {
        qCWarning(lcKeloAccount, "No profile to fetch: nobody is signed in");
        return;
    }
    emit profileRequestStarted();
    api->getProfileWithHandler(MainQueue::bound(
        this, [this](const KeloProfileV2Ptr &profile, const RestResult &, const VantryError &error) {
            // Emitted before the result is looked at, so success and failure both end what
            // profileRequestStarted began.
            emit profileRequestFinished();
            if (error || profile == nullptr) {
                // The panel keeps what it shows; the refresh can be asked for again.
                logAccountHttpError(error, __LINE__, "getProfile");
                return;
            }
            m_firstName = profile->firstName();
            m_lastName = profile->lastName();
            setInstructorNameForManageProfileButton();
            m_instructorEmail = profile->email();
            // The window model's institution follows the service; this copy keeps the one the editor opens
            // with.
            emit modelInstitutionIdChanged(profile->institutionId().toIdentifier());
            emit modelInstitutionNameChanged(profile->institutionName());
            m_instructorRemoteID = profile->instructorRemote();
            // Asked for on every refetch, even for an unchanged address, so a picture changed on
            // the avatar service's site is picked up.
            downloadAvatarImageForInstructorEmail(m_instructorEmail);
            refreshProfile();
        }));
}

void TWAccountProfileController::refreshProfile()
{
    if (m_profileView != nullptr)
        m_profileView->refreshProfile(m_firstName, m_lastName, m_instructorEmail, m_instructorRemoteID,
            m_institutionId, m_institutionName);
    setInstructorNameForManageProfileButton();
}

void TWAccountProfileController::editProfile()
{
    if (m_editor != nullptr) {
        m_editor->window()->raise();
        m_editor->window()->activateWindow();
        return;
    }
    // No parent is passed: the editor is freed by its close callback below, or by this destructor
    // if it is still open.
    auto *editor = new TWProfileEditWindowController(m_resolver, m_institutionName, m_institutionId,
        m_firstName, m_lastName, m_instructorEmail, m_instructorRemoteID);
    m_editor = editor;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, QString::fromLatin1(kProfileUpdatedNotification), editor,
        [this](const Notification &notification) { profileUpdated(notification.userInfo); });
    center.addObserver(this, QString::fromLatin1(kFindIDLinkNotification), editor,
        [this](const Notification &) { findIDLink(); });
    editor->setOnClose([this, editor] {
        NotificationCenter::defaultCenter().removeObserver(
            this, QString::fromLatin1(kProfileUpdatedNotification), editor);
        NotificationCenter::defaultCenter().removeObserver(
            this, QString::fromLatin1(kFindIDLinkNotification), editor);
        // The callback runs inside the editor's own windowWillClose(), so deleting it at once
        // would destroy an object whose method is still running.
        editor->deleteLater();
    });
    QWidget *window = editor->window();
    // Must come before show(): Qt does not apply a new modality to a window that is already
    // visible.
    window->setWindowModality(Qt::ApplicationModal);
    // Quitting while the profile holds typed text asks first.
    TWUnsavedTextRegistry::guardForm(window);
    window->setGeometry(TWWindowFrameMemory::frameBasedFromParent(editor, window, m_parentWindow));
    window->show();
}

void TWAccountProfileController::profileUpdated(const QVariantMap &userInfo)
{
    // An absent key leaves the stored value alone, while a key present with an empty text clears
    // it. That is why each field tests contains() and not the text.
    const auto has = [&userInfo](const char *key) { return userInfo.contains(QString::fromLatin1(key)); };
    const auto text
        = [&userInfo](const char *key) { return userInfo.value(QString::fromLatin1(key)).toString(); };
    if (has(kProfileEmailKey)) {
        const QString email = text(kProfileEmailKey);
        // Compared before the new address is stored; after the assignment the two would be equal
        // and no download would ever start.
        if (email != m_instructorEmail)
            downloadAvatarImageForInstructorEmail(email);
        m_instructorEmail = email;
    }
    if (has(kProfileFirstNameKey))
        m_firstName = text(kProfileFirstNameKey);
    if (has(kProfileLastNameKey))
        m_lastName = text(kProfileLastNameKey);
    if (has(kProfileInstructorRemoteKey))
        m_instructorRemoteID = text(kProfileInstructorRemoteKey);
    if (has(kProfileInstitutionIdKey)) {
        m_institutionId = text(kProfileInstitutionIdKey);
        emit modelInstitutionIdChanged(VantryID::identifierFromString(m_institutionId));
    }
    if (has(kProfileInstitutionNameKey)) {
        m_institutionName = text(kProfileInstitutionNameKey);
        emit modelInstitutionNameChanged(m_institutionName);
    }
    refreshProfile();
}

void TWAccountProfileController::downloadAvatarImageForInstructorEmail(const QString &email)
{
    m_avatarDownload->downloadAvatarImageForInstructorEmail(
        email, MainQueue::bound(this, [this](const QImage &image) { setAvatar(image); }));
}

void TWAccountProfileController::setAvatar(const QImage &image)
{
    // Stored before the signal, so a listener that calls avatar() gets the new picture. The panel
    // may not exist yet.
    m_avatar = image;
    if (m_profileView != nullptr)
        m_profileView->setProfileImage(image);
    emit avatarChanged(image);
}

void TWAccountProfileController::changePicture()
{
    UrlOpener::current().openUrl(m_avatarDownload->publicSite());
}

void TWAccountProfileController::findIDLink()
{
    // Reached from the editor's link, which only posts a notification and leaves opening the page
    // to its owner.
    UrlOpener::current().openUrl(TWCreateAccountWindowController::sitePage(m_resolver, kFindClickerIdPath));
}
