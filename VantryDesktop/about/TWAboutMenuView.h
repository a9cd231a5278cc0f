#pragma once
// The about window's content, laid out in code: the icon, the name, the version, the copyright and a row of
// three links. A click on a link posts the model's news for it, with the view as sender.

#include <QWidget>

class TWAboutMenuViewModel;
class TWClickableTextField;

class TWAboutMenuView : public QWidget {
    Q_OBJECT
public:
    // frame is a Qt frame in parent; the model must outlive the view.
    TWAboutMenuView(const QRect &frame, TWAboutMenuViewModel *model, QWidget *parent = nullptr);

    TWAboutMenuViewModel *model() const { return m_model; }
    TWClickableTextField *privacyPolicyLink() const { return m_privacyPolicyLink; }
    TWClickableTextField *termsOfServiceLink() const { return m_termsOfServiceLink; }
    TWClickableTextField *supportLink() const { return m_supportLink; }

    void privacyPolicyLinkWasPressed();
    void termsOfServiceLinkWasPressed();
    void supportLinkWasPressed();

private:
    TWAboutMenuViewModel *m_model;
    TWClickableTextField *m_privacyPolicyLink = nullptr;
    TWClickableTextField *m_termsOfServiceLink = nullptr;
    TWClickableTextField *m_supportLink = nullptr;
};
