#pragma once
// The texts of the about window, read from the bundle when made, and the news its three links post.

#include <QString>
#include <QUrl>

// Posted by the about view (the sender) when its links are clicked.
inline constexpr char kPrivacyPolicyLinkWasPressedNotification[] = "privacyPolicyLinkWasPressed";
inline constexpr char kTermsOfServiceLinkWasPressedNotification[] = "termsOfServiceLinkWasPressed";
inline constexpr char kSupportLinkWasPressedNotification[] = "supportLinkWasPressed";

class TWAboutMenuViewModel {
public:
    TWAboutMenuViewModel();
    ~TWAboutMenuViewModel();
    TWAboutMenuViewModel(const TWAboutMenuViewModel &) = delete;
    TWAboutMenuViewModel &operator=(const TWAboutMenuViewModel &) = delete;

    // The support web site: the same in every server environment.
    QUrl supportURL() const { return m_supportURL; }
    QString appName() const { return m_appName; }
    // The build version; not shown.
    QString appVersionNumberFull() const { return m_appVersionNumberFull; }
    // "Version 2.1.0".
    QString appVersionShort() const { return m_appVersionShort; }
    QString appCopyRight() const { return m_appCopyRight; }

    QString privacyPolicyLinkTitle() const { return m_privacyPolicyLinkTitle; }
    QString termsOfServiceLinkTitle() const { return m_termsOfServiceLinkTitle; }
    QString supportLinkTitle() const { return m_supportLinkTitle; }

    // What the view posts when a link is clicked.
    QString privacyPolicyLinkNotificationName() const;
    QString termsOfServiceLinkNotificationName() const;
    QString supportLinkNotificationName() const;

private:
    QUrl m_supportURL;
    QString m_appName;
    QString m_appVersionNumberFull;
    QString m_appVersionShort;
    QString m_appCopyRight;
    QString m_privacyPolicyLinkTitle;
    QString m_termsOfServiceLinkTitle;
    QString m_supportLinkTitle;
};
