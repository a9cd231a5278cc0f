#pragma once
// The window shown while start-up checks for a new version: the version texts and copyright on the
// application's blue, with a spinner.

#include "startup/TWSplashScreenModel.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TWSplashScreenWindow;
}
class SplashSpinner;

inline constexpr char kSplashBackgroundHex[] = "006ca7";

class TWSplashScreenWindowController : public QWidget {
    Q_OBJECT
public:
    explicit TWSplashScreenWindowController(QWidget *parent = nullptr);
    ~TWSplashScreenWindowController() override;

    // None once the window has closed.
    const TWSplashScreenModel *model() const { return m_model.get(); }
    QWidget *rootView() const;
    SplashSpinner *progressIndicator() const;
    QString shortVersionText() const;
    QString bundleVersionText() const;
    QString copyrightText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    const std::unique_ptr<Ui::TWSplashScreenWindow> m_ui;
    std::unique_ptr<TWSplashScreenModel> m_model;
};
