/*
 * Lays out the update window's contents for a given size and posts a notification for each button
 * pressed. The constructor builds the widgets for both the optional and the required update, fills
 * in the version numbers from the view model, and at the end hides the set that does not apply. A
 * press runs through its handler to post, which sends the notification with this view as its
 * object; what follows is up to the observers.
 */
#include "update/TWSoftwareUpdateView.h"

#include "update/TWSoftwareUpdateViewModel.h"
#include "widgets/TWCustomBox.h"
#include "widgets/TWImages.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"

#include "bundle/Localizer.h"
#include "geometry/FlippedGeometry.h"
#include "notifications/NotificationCenter.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>

namespace {

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

// Frames are given from the lower left, as the layout is drawn.
constexpr int kIconX = 25;
constexpr int kIconSize = 75;
// 25 + 75 + 10 = 110: the texts start 10 to the right of the icon.
constexpr int kTextX = kIconX + kIconSize + 10;
constexpr int kTextWidth = 385;
constexpr int kButtonWidth = 140;
constexpr int kButtonHeight = 32;
constexpr int kButtonY = 12;
// A button's 140 and a gap of 5. Counted back from 365, the three places are at 365, 220 and 75.
constexpr int kButtonStep = 145;
constexpr int kDownloadNowX = 365;

} // namespace

TWSoftwareUpdateView::TWSoftwareUpdateView(
    const QSize &size, const TWSoftwareUpdateViewModel &viewModel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TWSoftwareUpdateView"));
    resize(size);
    setAttribute(Qt::WA_TranslucentBackground);
    const int height = size.height();
    // Turns a lower-left frame into Qt's, which counts from the top. It needs the full height, so
    // the layout holds for the size given here and does not follow a later resize.
    const auto frame = [height](int x, int y, int width, int h) {
        return FlippedGeometry::flipped(height, x, y, width, h);
    };

    auto *icon = new TWLabel(this);
    icon->setObjectName(QStringLiteral("iconView"));
    // The upper edge is at height - 115 + 75, which is 40 below the top of the view.
    icon->setGeometry(frame(kIconX, height - 115, kIconSize, kIconSize));
    icon->setPixmap(TWImages::pixmap(QString::fromLatin1(kAlertIconImage), QSize(kIconSize, kIconSize)));

    const QRect titleFrame(kTextX, height - 65, kTextWidth, 20);
    // The titles and messages may run to 10 short of the right edge: the desktop's fonts are wider than
    // those the texts were broken for.
    const int labelWidth = std::max(kTextWidth, size.width() - kTextX - 10);
    m_optionalTitle
        = boldLabel(localized(kOptionalUpdateTitle), 14, frame(kTextX, height - 65, labelWidth, 20));
    m_requiredTitle
        = boldLabel(localized(kRequiredUpdateTitle), 14, frame(kTextX, height - 65, labelWidth, 20));
    // Both messages have their tops 5 below the title's lower edge.
    m_optionalMessage = TWWindowControllerBase::label(
        localized(kOptionalUpdateMessage)
            .arg(viewModel.latestVersionNumber(), viewModel.currentVersionNumber()),
        frame(kTextX, titleFrame.y() - 45, labelWidth, 40));
    // Starts at height - 130 and is 60 high, so its top is at height - 70, the same as the
    // optional message's height - 110 + 40.
    m_requiredMessage = TWWindowControllerBase::label(
        localized(kRequiredUpdateMessage).arg(viewModel.latestVersionNumber()),
        frame(kTextX, titleFrame.y() - 65, labelWidth, 60));
    for (QLabel *message : { m_optionalMessage, m_requiredMessage }) {
        // The labels are made without this view as parent; from here on it shows and deletes them.
        message->setParent(this);
        message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_optionalMessage->setObjectName(QStringLiteral("optionalMessage"));
    m_requiredMessage->setObjectName(QStringLiteral("requiredMessage"));
    m_optionalTitle->setObjectName(QStringLiteral("optionalTitle"));
    m_requiredTitle->setObjectName(QStringLiteral("requiredTitle"));

    // The pointer is not kept: nothing changes this label later, and the view owns it.
    boldLabel(localized(kReleaseNotesLabel), 12, frame(kTextX, 205, kTextWidth, 20));
    m_borderBox = new TWCustomBox(this);
    m_borderBox->setColor(Qt::black);
    // One pixel larger than the notes on each side: 112 to 499 across against 113 to 498, and 59
    // to 201 upwards against 60 to 200. It is made before the notes, so they lie on top and leave
    // just the border showing.
    m_borderBox->setGeometry(frame(kTextX + 2, 59, kTextWidth + 2, 142));
    m_releaseNotesWebView = new QTextBrowser(this);
    m_releaseNotesWebView->setObjectName(QStringLiteral("releaseNotesWebView"));
    m_releaseNotesWebView->setReadOnly(true);
    // Web links in the notes open in the user's browser instead of replacing the notes.
    m_releaseNotesWebView->setOpenExternalLinks(true);
    m_releaseNotesWebView->setFrameShape(QFrame::NoFrame);
    m_releaseNotesWebView->setGeometry(frame(kTextX + 3, 60, kTextWidth, 140));

    const auto makeButton = [&](const char *title, int x, void (TWSoftwareUpdateView::*action)()) {
        // The inner lambda copies this and the handler, because it runs long after the
        // constructor's local variables are gone.
        QPushButton *button = TWWindowControllerBase::button(
            localized(title), this, [this, action] { (this->*action)(); },
            frame(x, kButtonY, kButtonWidth, kButtonHeight));
        button->setParent(this);
        return button;
    };
    m_downloadNowButton
        = makeButton(kDownloadNowTitle, kDownloadNowX, &TWSoftwareUpdateView::downloadNowButtonWasPressed);
    m_remindMeLaterButton = makeButton(kRemindMeLaterTitle, kDownloadNowX - kButtonStep,
        &TWSoftwareUpdateView::remindMeLaterButtonWasPressed);
    // Has the same place as the remind-later button, which works because one of the two is always
    // hidden below.
    m_quitButton
        = makeButton(kQuitTitle, kDownloadNowX - kButtonStep, &TWSoftwareUpdateView::quitButtonWasPressed);
    m_skipThisVersionButton = makeButton(kSkipThisVersionTitle, kDownloadNowX - 2 * kButtonStep,
        &TWSoftwareUpdateView::skipThisVersionButtonWasPressed);
    m_downloadNowButton->setObjectName(QStringLiteral("downloadNowButton"));
    m_remindMeLaterButton->setObjectName(QStringLiteral("remindMeLaterButton"));
    m_quitButton->setObjectName(QStringLiteral("quitButton"));
    m_skipThisVersionButton->setObjectName(QStringLiteral("skipThisVersionButton"));

    // An optional update keeps download, remind and skip; a required one leaves only download and
    // quit. The hidden widgets still exist, so their pointers stay valid in both cases.
    if (viewModel.updateIsOptional()) {
        m_requiredTitle->hide();
        m_requiredMessage->hide();
        m_quitButton->hide();
    } else {
        m_optionalTitle->hide();
        m_optionalMessage->hide();
        m_remindMeLaterButton->hide();
        m_skipThisVersionButton->hide();
    }
}

QLabel *TWSoftwareUpdateView::boldLabel(const QString &text, qreal pointSize, const QRect &frame)
{
    // Made first and then given to this view, which owns it; the caller may ignore the returned
    // pointer.
    QLabel *label = TWWindowControllerBase::label(text, frame);
    label->setParent(this);
    QFont font = TWWindowControllerBase::systemFont(pointSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

void TWSoftwareUpdateView::post(const char *name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), this);
}

void TWSoftwareUpdateView::downloadNowButtonWasPressed()
{
    // Like the other handlers, this only announces the press: the view itself neither downloads
    // nor closes anything.
    post(kSoftwareUpdateDownloadNowButtonWasPressedNotification);
}

void TWSoftwareUpdateView::remindMeLaterButtonWasPressed()
{
    post(kSoftwareUpdateRemindMeLaterButtonWasPressedNotification);
}

void TWSoftwareUpdateView::quitButtonWasPressed()
{
    post(kSoftwareUpdateQuitButtonWasPressedNotification);
}

void TWSoftwareUpdateView::skipThisVersionButtonWasPressed()
{
    post(kSoftwareUpdateSkipThisVersionButtonWasPressedNotification);
}
