#pragma once
// What an alert window shows: title, message, an optional link inside the message, the two button titles,
// and the addresses the link opens.

#include <QString>

#include <functional>

// The names of the alert window layouts.
inline constexpr char kAlertWindow[] = "TWAlertWindow";
inline constexpr char kAutologinTokenLoadErrorAlertWindow[] = "TWAutologinTokenLoadErrorAlertWindow";
inline constexpr char kAutoUpdateErrorAlertWindow[] = "TWAutoUpdateErrorAlertWindow";

class TWAlertViewModel {
public:
    // Gives the instructor web application's address of the current server environment; the frame sets it
    // once its resolver exists (the toolkit knows nothing of the frame). Without one the address is empty.
    using InstructorWebAppUrlProvider = std::function<QString()>;
    static void setInstructorWebAppUrlProvider(InstructorWebAppUrlProvider provider);

    // The defaults, with the instructor address of this moment: a later change of environment does not
    // change it.
    TWAlertViewModel();

    QString titleString() const { return m_titleString; }
    void setTitleString(const QString &text) { m_titleString = text; }
    QString messageString() const { return m_messageString; }
    void setMessageString(const QString &text) { m_messageString = text; }
    QString alternateButtonTitle() const { return m_alternateButtonTitle; }
    void setAlternateButtonTitle(const QString &text) { m_alternateButtonTitle = text; }
    QString defaultButtonTitle() const { return m_defaultButtonTitle; }
    void setDefaultButtonTitle(const QString &text) { m_defaultButtonTitle = text; }
    QString hyperlinkString() const { return m_hyperlinkString; }
    void setHyperlinkString(const QString &text) { m_hyperlinkString = text; }
    QString messageAfterHyperlinkString() const { return m_messageAfterHyperlinkString; }
    void setMessageAfterHyperlinkString(const QString &text) { m_messageAfterHyperlinkString = text; }
    QString windowNibName() const { return m_windowNibName; }
    void setWindowNibName(const QString &name) { m_windowNibName = name; }
    QString instructorWebAppUrl() const { return m_instructorWebAppUrl; }
    void setInstructorWebAppUrl(const QString &url) { m_instructorWebAppUrl = url; }
    QString hyperlinkUrl() const { return m_hyperlinkUrl; }
    void setHyperlinkUrl(const QString &url) { m_hyperlinkUrl = url; }

private:
    QString m_titleString;
    QString m_messageString;
    QString m_alternateButtonTitle;
    QString m_defaultButtonTitle;
    QString m_hyperlinkString;
    QString m_messageAfterHyperlinkString;
    QString m_windowNibName;
    QString m_instructorWebAppUrl;
    QString m_hyperlinkUrl;
};
