/*
 * Gives the update window its visible parts and keeps every decision out of them. The owner
 * reaches the labels, buttons and notes browser through the getters, and learns of a press by
 * observing one of the notification names below with this view as the sender. The answer to a
 * press therefore lies with the observer, and the view model is needed only while the view is
 * being built.
 */
#pragma once
// The update window's one view, laid out in code: the alert icon, a title and a message that differ between
// an optional and a required update, the release notes, and the buttons, whose presses go out as
// notifications with the view as sender.

#include <QSize>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;
class TWCustomBox;
class TWSoftwareUpdateViewModel;

// These names are the contract between the view and its observer. The window controller reads them
// with QString::fromLatin1, so they must stay within Latin-1.
inline constexpr char kSoftwareUpdateDownloadNowButtonWasPressedNotification[]
    = "softwareUpdateDownloadNowButtonWasPressed";
inline constexpr char kSoftwareUpdateRemindMeLaterButtonWasPressedNotification[]
    = "softwareUpdateRemindMeLaterButtonWasPressed";
inline constexpr char kSoftwareUpdateQuitButtonWasPressedNotification[]
    = "softwareUpdateQuitButtonWasPressed";
inline constexpr char kSoftwareUpdateSkipThisVersionButtonWasPressedNotification[]
    = "softwareUpdateSkipThisVersionButtonWasPressed";

inline constexpr char kOptionalUpdateTitle[] = "A new version of KELO Dedezeraz is available";
inline constexpr char kRequiredUpdateTitle[] = "A required version of KELO Dedezeraz is available";
inline constexpr char kOptionalUpdateMessage[]
    = "KELO Dedezeraz %1 is available. You are using %2. Would you\nlike to download it now?";
// Only %1 occurs here, so a second arg() on this text would find nothing to replace.
inline constexpr char kRequiredUpdateMessage[]
    = "KELO Dedezeraz %1 is available. You are required to use the\nlatest version to continue using KELO "
      "Dedezeraz. Would you\nlike to download it now?";
inline constexpr char kReleaseNotesLabel[] = "Release Notes:";
inline constexpr char kDownloadNowTitle[] = "Download Now";
inline constexpr char kRemindMeLaterTitle[] = "Remind Me Later";
inline constexpr char kQuitTitle[] = "Quit";
inline constexpr char kSkipThisVersionTitle[] = "Skip This Version";

class TWSoftwareUpdateView : public QWidget {
    Q_OBJECT
public:
    // Laid out for size; reads the model's versions and variant, and does not keep it.
    TWSoftwareUpdateView(
        const QSize &size, const TWSoftwareUpdateViewModel &viewModel, QWidget *parent = nullptr);

    QPushButton *downloadNowButton() const { return m_downloadNowButton; }
    QPushButton *remindMeLaterButton() const { return m_remindMeLaterButton; }
    QPushButton *quitButton() const { return m_quitButton; }
    QPushButton *skipThisVersionButton() const { return m_skipThisVersionButton; }
    QTextBrowser *releaseNotesWebView() const { return m_releaseNotesWebView; }
    QLabel *optionalTitle() const { return m_optionalTitle; }
    QLabel *requiredTitle() const { return m_requiredTitle; }
    QLabel *optionalMessage() const { return m_optionalMessage; }
    QLabel *requiredMessage() const { return m_requiredMessage; }

    // Plain member functions, not slots: connect them by function pointer, since a SLOT() string
    // would not find them.
    void downloadNowButtonWasPressed();
    void remindMeLaterButtonWasPressed();
    void quitButtonWasPressed();
    void skipThisVersionButtonWasPressed();

private:
    QLabel *boldLabel(const QString &text, qreal pointSize, const QRect &frame);
    // Observers register for a name together with this view, so a post under another sender would
    // not reach them.
    void post(const char *name);

    // Null until the constructor has built the widget in question.
    QLabel *m_optionalTitle = nullptr;
    QLabel *m_requiredTitle = nullptr;
    QLabel *m_optionalMessage = nullptr;
    QLabel *m_requiredMessage = nullptr;
    TWCustomBox *m_borderBox = nullptr;
    QTextBrowser *m_releaseNotesWebView = nullptr;
    QPushButton *m_downloadNowButton = nullptr;
    QPushButton *m_remindMeLaterButton = nullptr;
    QPushButton *m_quitButton = nullptr;
    QPushButton *m_skipThisVersionButton = nullptr;
};
