/*
 * Builds the profile panel once, in the constructor, from fixed frames, and later changes just its
 * contents: refreshProfile writes the account texts, setProfileImage swaps the avatar and
 * placeEditButton moves Edit with the panel's width. Every widget is parented to the panel, so all
 * share its coordinates and lifetime. User actions flow outward: the Edit button and the remote ID
 * link both end in editProfile, the picture button in changePicture, and each posts a notification
 * with the panel as its object.
 */
#include "account/profile/TWProfileView.h"

#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"

#include "bundle/Localizer.h"
#include "notifications/NotificationCenter.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The panel's measures, from its top-left corner (everything but Edit keeps its distance to it).
constexpr int kMargin = 25;
constexpr QRect kNameFrame(kMargin, 5, 750, 50);
constexpr QSize kEditButtonSize(75, 30);
constexpr int kEditButtonTop = 15;
constexpr QRect kAvatarFrame(kMargin, 65, 150, 150);
// A strip across the avatar's lower edge, as wide as the avatar.
constexpr int kChangePictureHeight = 30;
// QRect::bottom() is the last row inside the rectangle, 214 here, hence the + 1: the strip starts
// at 214 + 1 - 30 = 185 and ends level with the avatar.
constexpr QRect kChangePictureFrame(kAvatarFrame.x(), kAvatarFrame.bottom() + 1 - kChangePictureHeight,
    kAvatarFrame.width(), kChangePictureHeight);
constexpr int kRowsLeft = 225;
constexpr int kFirstLineTop = 64;
constexpr int kRowPitch = 44;
constexpr int kLineWidth = 620;
constexpr int kLabelInset = 7;
constexpr QSize kLabelSize(150, 20);
constexpr int kValueGap = 10;
constexpr QSize kValueSize(500, 28);
constexpr int kLabelBelowLine = 13;

// The English text itself is the lookup key, so rewording a literal also changes the key.
QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

// Returns an empty label already owned by parent; the frame is in the parent's coordinates.
QLabel *valueLabel(qreal fontSize, const QRect &frame, QWidget *parent)
{
    QLabel *value = TWWindowControllerBase::label(QString(), frame);
    value->setFont(TWWindowControllerBase::systemFont(fontSize));
    value->setParent(parent);
    return value;
}

} // namespace

TWProfileView::TWProfileView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("manageProfileView"));
    // The widget is not shown yet, so Qt holds the resize event back until it is. Otherwise
    // resizeEvent would reach placeEditButton while m_editProfileButton is still null.
    setGeometry(frame);
    // An explicit hide outlasts the showing of the parent, so the panel needs its own show().
    hide();

    m_instructorNameField = TWWindowControllerBase::label(QString(), kNameFrame);
    m_instructorNameField->setObjectName(QStringLiteral("instructorNameField"));
    m_instructorNameField->setParent(this);
    m_instructorNameField->setFont(TWWindowControllerBase::systemFont(36));
    TWColor::setTextColor(m_instructorNameField, TWColor::instructorProfileInstructorNameColor());

    // The x of 0 is provisional; placeEditButton sets the real one at the end of the constructor.
    m_editProfileButton = TWWindowControllerBase::button(
        localized("Edit"), this, [this] { editProfile(); },
        QRect(QPoint(0, kEditButtonTop), kEditButtonSize));
    m_editProfileButton->setObjectName(QStringLiteral("editProfileButton"));
    m_editProfileButton->setParent(this);

    m_avatarImage = new TWLabel(this);
    m_avatarImage->setObjectName(QStringLiteral("avatarImage"));
    m_avatarImage->setGeometry(kAvatarFrame);
    // Lets setProfileImage pass a picture of any size: it is stretched to the square frame,
    // without keeping its proportions.
    m_avatarImage->setScaledContents(true);
    m_avatarImage->setPixmap(
        TWImages::pixmapFromSvg(QString::fromLatin1(kProfileAvatarPlaceholderImage), kAvatarFrame.size()));

    m_changePictureButton = TWWindowControllerBase::button(
        localized("Change Picture"), Qt::white, QString(), this, [this] { changePicture(); },
        kChangePictureFrame);
    m_changePictureButton->setObjectName(QStringLiteral("changePictureButton"));
    m_changePictureButton->setParent(this);
    // A dark strip over the avatar's lower edge, the white title on it.
    m_changePictureButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgba(40, 48, 54, 170); color: white; border: none; }"
                       "QPushButton:pressed { background-color: rgba(40, 48, 54, 220); }"
                       "QPushButton:disabled { color: rgba(255, 255, 255, 120); }"));
    // Avatar and strip are overlapping siblings; the button must be the upper one to be seen and
    // to get the clicks.
    m_changePictureButton->raise();

    const char *titles[] = { "Primary Institution:", "Email:", "Password:", "Instructor Remote ID:" };
    // Four rows need five separators, at y 64, 108, 152, 196 and 240. The last pass draws only the
    // closing line and must leave before titles[4] is read, so a new row means changing the
    // titles, both bounds and the switch together.
    for (int row = 0; row <= 4; ++row) {
        const int lineTop = kFirstLineTop + row * kRowPitch;
        QWidget *separator = TWWindowControllerBase::line(QRect(kRowsLeft, lineTop, kLineWidth, 1));
        separator->setParent(this);
        if (row == 4)
            break;
        const QRect labelFrame(QPoint(kRowsLeft + kLabelInset, lineTop + kLabelBelowLine), kLabelSize);
        createLabelWithText(localized(titles[row]), labelFrame)->setParent(this);
        // QRect::right() is also inclusive: the label covers x 232 to 381, so the value starts at
        // 381 + 1 + 10 = 392.
        const QRect valueFrame(QPoint(labelFrame.right() + 1 + kValueGap, labelFrame.top()), kValueSize);
        switch (row) {
        case 0:
            m_institutionNameField = valueLabel(14, valueFrame, this);
            m_institutionNameField->setObjectName(QStringLiteral("institutionNameField"));
            break;
        case 1:
            m_instructorEmailField = valueLabel(15, valueFrame, this);
            m_instructorEmailField->setObjectName(QStringLiteral("instructorEmailField"));
            break;
        case 2:
            // A fixed mask that refreshProfile does not touch, so no pointer to it is kept.
            valueLabel(14, valueFrame, this)->setText(QString::fromLatin1(kMaskedPassword));
            break;
        default:
            m_instructorRemoteIDField = TWWindowControllerBase::clickableLabel(
                localized(kNotSpecifiedRemoteId), [this](TWClickableTextField *) { editProfile(); }, this,
                valueFrame, TWColor::hyperlinkTextColor());
            m_instructorRemoteIDField->setObjectName(QStringLiteral("instructorRemoteIDField"));
            m_instructorRemoteIDField->setParent(this);
            break;
        }
    }
    // Has to follow the loop, since findChildren sees only labels that already have the panel as
    // an ancestor. Just the vertical bits are replaced, so the row titles stay right-aligned while
    // titles and values share one top edge.
    for (QLabel *value : findChildren<QLabel *>())
        value->setAlignment((value->alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignTop);
    placeEditButton();
}

// The label comes back without the panel as its parent; the caller has to set it. Right alignment
// makes titles of different lengths end at the same distance from their values.
QLabel *TWProfileView::createLabelWithText(const QString &text, const QRect &frame)
{
    QLabel *label = TWWindowControllerBase::label(text, frame);
    label->setFont(TWWindowControllerBase::systemFont(14));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

void TWProfileView::changePicture()
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kInstructorProfileChangePicturePressedNotification), this);
}

// Reached from the Edit button and, while no remote ID is set, from the link in its row.
void TWProfileView::editProfile()
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kEditProfileNotification), this);
}

void TWProfileView::refreshProfile(const QString &firstName, const QString &lastName, const QString &email,
    const QString &instructorRemote, const QString &institutionId, const QString &institutionName)
{
    Q_UNUSED(institutionId);
    m_institutionNameField->setText(institutionName.isNull() ? QString() : institutionName);
    // Both names are inserted in one pass, so a "%2" inside the first name stays as it is.
    m_instructorNameField->setText(QStringLiteral("%1 %2").arg(firstName, lastName));
    m_instructorEmailField->setText(email);
    // Keeps the real value, which may be empty, apart from the field, whose text can be the "Not
    // Specified" placeholder.
    m_instructorRemoteID = instructorRemote;
    // With an ID the row is plain text; without one it is the way into the editor.
    const bool hasRemote = !m_instructorRemoteID.isEmpty();
    m_instructorRemoteIDField->setEnabledAndColor(!hasRemote);
    m_instructorRemoteIDField->setText(hasRemote ? m_instructorRemoteID : localized(kNotSpecifiedRemoteId));
}

// A null image leaves the avatar blank; the placeholder is not put back.
void TWProfileView::setProfileImage(const QImage &image)
{
    m_avatarImage->setPixmap(QPixmap::fromImage(image));
}

void TWProfileView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeEditButton();
}

// With a width of 900 the button goes to x 900 - 25 - 75 = 800; with 100 the result would be 0, so
// it stops at 25.
void TWProfileView::placeEditButton()
{
    // At the top right, beside the name, wherever the panel's right edge goes; never left of the name's
    // start.
    const int left = std::max(kNameFrame.left(), width() - kMargin - kEditButtonSize.width());
    m_editProfileButton->move(left, kEditButtonTop);
    // Below a width of 875 the button reaches into the name's frame, which ends at x 774, and must
    // lie above it to stay clickable.
    m_editProfileButton->raise();
}
