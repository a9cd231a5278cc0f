#pragma once
// The about window: a small fixed window built in code around the about view. It opens the pages the
// view's links ask for: the privacy policy and the terms of use of the current server environment, and the
// support web site. The application delegate makes a new one at each opening and shows it
// application-modal.

#include <QWidget>

#include <memory>

class TWAboutMenuView;
class TWAboutMenuViewModel;
class TWDependencyResolver;

// The window's content size.
inline constexpr int kAboutWindowWidth = 365;
inline constexpr int kAboutWindowHeight = 205;

class TWAboutMenuWindowController : public QWidget {
    Q_OBJECT
public:
    // The resolver gives the portal addresses when a link is clicked; it must outlive the window.
    explicit TWAboutMenuWindowController(TWDependencyResolver &resolver, QWidget *parent = nullptr);
    ~TWAboutMenuWindowController() override;

    QWidget *containerView() const { return m_containerView; }
    TWAboutMenuView *aboutMenuView() const { return m_aboutMenuView; }
    TWAboutMenuViewModel *model() const { return m_model.get(); }

    void privacyPolicyLinkWasPressed();
    void termsOfServiceLinkWasPressed();
    void supportLinkWasPressed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TWDependencyResolver &m_resolver;
    std::unique_ptr<TWAboutMenuViewModel> m_model;
    QWidget *m_containerView = nullptr;
    TWAboutMenuView *m_aboutMenuView = nullptr;
};
