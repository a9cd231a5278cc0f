#pragma once
// The application's own alert windows, for a few decisions (ending a session or a quiz, a failed update, a
// gradebook that did not open): one of three layouts filled from a model, up to two buttons whose
// callbacks the caller supplies, and in two of the layouts a link. The caller owns the controller, shows
// its window and closes it. Return presses the button drawn with the focus, where the keys start: the
// default button, or the alternate when the default is marked as the answer that gives the instructor's
// work up. Escape and the close box press the cancel button (the answer that changes nothing: the default
// button unless the caller names the other). Answered, the keys go back to the window that had them before
// (TWAlertFocusReturn).

#include "widgets/TWAlertViewModel.h"

#include "widgets/TWClickableTextField.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include <functional>
#include <memory>

// The dynamic property, true on an alert's button (its own or a message box's) whose answer overwrites or
// removes what the instructor made by hand.
inline constexpr char kDestructiveButtonProperty[] = "destroysInstructorWork";

class TWAlertWindowController : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // windowNibName is one of kAlertWindow, kAutologinTokenLoadErrorAlertWindow, kAutoUpdateErrorAlertWindow.
    TWAlertWindowController(const QString &windowNibName, const QString &titleString,
        const QString &messageString, QObject *parent = nullptr);
    TWAlertWindowController(const QString &windowNibName, const QString &titleString,
        const QString &messageString, const QString &hyperlinkString,
        const QString &messageAfterHyperlinkString, QObject *parent = nullptr);
    // The layout's own texts, and a link to hyperlinkUrl (an empty one leads to the instructor web
    // application).
    TWAlertWindowController(
        const QString &windowNibName, const QUrl &hyperlinkUrl, QObject *parent = nullptr);
    ~TWAlertWindowController() override;

    QDialog *window() const { return m_dialog; }
    TWAlertViewModel *model() const { return m_model.get(); }
    // Replaces the model by a fresh one.
    void commonInit();

    QPushButton *defaultButton() const { return m_defaultButton; }
    QPushButton *alternateButton() const { return m_alternateButton; }
    // Null in the layout without a link.
    TWClickableTextField *hyperlinkLabel() const { return m_hyperlinkLabel; }

    void addDefaultButtonWithTitle(const QString &title, Handler handler);
    void addAlternateButtonWithTitle(const QString &title, Handler handler);
    // The button Escape and the window's close box press: the default or the alternate button.
    void setCancelButton(QPushButton *button);
    QPushButton *cancelButton() const { return m_cancelButton; }
    // Marks the default or the alternate button as the answer that overwrites or removes what the
    // instructor made by hand: Return and the keys then start on the other one.
    void setDestructiveButton(QPushButton *button);
    // The button Return presses and the keys start on.
    QPushButton *keysButton() const;
    // Replaces the default button's callback only.
    void updateDefaultButtonActionWithHandler(Handler handler);

    // The buttons' actions: each runs its callback, when there is one; closing is the caller's business.
    void defaultButtonClicked();
    void alternateButtonClicked();
    // Opens the link's address, or the instructor web application's when the link has none.
    void hyperlinkClicked();

    // Centres the window on its screen and brings it to the front.
    void showWindow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TWAlertWindowController(const QString &windowNibName, QObject *parent);
    void loadWindow();
    void windowDidLoad();
    // Shows the model's texts in the fields that follow it.
    void updateFields();
    void cleanup();
    // Gives the keys button the focus and the default role; the other button is pressed by Return only once
    // the focus is on it.
    void placeKeys();

    std::unique_ptr<TWAlertViewModel> m_model;
    QString m_windowNibName;
    // The alert layout follows the model wholly; the link layouts show their own texts unless given others.
    bool m_textsFromModel = false;
    bool m_defaultTitleFromModel = false;
    bool m_alternateTitleFromModel = false;
    Handler m_defaultButtonAction;
    Handler m_alternateButtonAction;
    // The window, held as a plain widget: the pointer is read while the window is being destroyed, when it
    // is no dialog any more.
    QPointer<QWidget> m_window;
    QDialog *m_dialog = nullptr;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_messageLabel;
    QPointer<QLabel> m_messageAfterHyperlinkLabel;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QPushButton> m_alternateButton;
    QPointer<QPushButton> m_cancelButton;
    QPointer<QPushButton> m_destructiveButton;
    bool m_answered = false;
    QPointer<TWClickableTextField> m_hyperlinkLabel;
};
