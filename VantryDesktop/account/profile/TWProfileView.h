#pragma once
// The dashboard's profile panel: the avatar with its Change Picture button, the instructor's name with Edit,
// and the rows of the account (primary institution, e-mail, a masked password, the instructor remote ID,
// or a "Not Specified" link to the editor when there is none). It holds no account state beyond the remote
// ID it shows; its buttons only post notifications, which whoever owns the panel acts on.

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class TWClickableTextField;

inline constexpr char kEditProfileNotification[] = "editProfileNotification";
inline constexpr char kInstructorProfileChangePicturePressedNotification[]
    = "instructorProfileChangePicturePressed";

inline constexpr char kNotSpecifiedRemoteId[] = "Not Specified";
inline constexpr char kMaskedPassword[] = "********";
// The picture the avatar shows until a download replaces it.
inline constexpr char kProfileAvatarPlaceholderImage[] = ":/account/Dashboard_Course_Avatar.svg";

class TWProfileView : public QWidget {
    Q_OBJECT
public:
    // Built hidden, filling frame (the container's bounds) in parent.
    TWProfileView(const QRect &frame, QWidget *parent = nullptr);

    QLabel *instructorNameField() const { return m_instructorNameField; }
    QPushButton *editProfileButton() const { return m_editProfileButton; }
    QPushButton *changePictureButton() const { return m_changePictureButton; }
    QString instructorRemoteID() const { return m_instructorRemoteID; }
    QLabel *avatarImage() const { return m_avatarImage; }
    QLabel *institutionNameField() const { return m_institutionNameField; }
    QLabel *instructorEmailField() const { return m_instructorEmailField; }
    TWClickableTextField *instructorRemoteIDField() const { return m_instructorRemoteIDField; }

    void changePicture();
    void editProfile();
    // Fills the panel; the institution id is not shown.
    void refreshProfile(const QString &firstName, const QString &lastName, const QString &email,
        const QString &instructorRemote, const QString &institutionId, const QString &institutionName);
    void setProfileImage(const QImage &image);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static QLabel *createLabelWithText(const QString &text, const QRect &frame);
    void placeEditButton();

    QLabel *m_instructorNameField = nullptr;
    QPushButton *m_editProfileButton = nullptr;
    QPushButton *m_changePictureButton = nullptr;
    QString m_instructorRemoteID;
    QLabel *m_avatarImage = nullptr;
    QLabel *m_institutionNameField = nullptr;
    QLabel *m_instructorEmailField = nullptr;
    TWClickableTextField *m_instructorRemoteIDField = nullptr;
};
