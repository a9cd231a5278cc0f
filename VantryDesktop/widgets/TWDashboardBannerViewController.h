#pragma once
// The thin coloured strip at the top of a panel, with a message and one link-style button; the hosting panel
// fills it, shows or hides it and decides what the button does.

#include <QWidget>

#include <memory>

class QLabel;
class TWClickableTextField;
class TWDashboardBannerModel;

namespace Ui {
class TWDashboardBannerViewController;
}

// The banner's height while it shows.
inline constexpr int kDashboardBannerHeight = 40;

class TWDashboardBannerViewController : public QWidget {
    Q_OBJECT
public:
    // Starts hidden and empty; its button does nothing until a block is given.
    explicit TWDashboardBannerViewController(QWidget *parent = nullptr);
    ~TWDashboardBannerViewController() override;

    // The banner's view is the controller itself.
    QWidget *view() { return this; }
    TWDashboardBannerModel *model() const { return m_model; }
    QLabel *label() const;
    TWClickableTextField *button() const;

    void updateIsViewHiddenState(bool hidden);
    void updateLabelText(const QString &text);
    void updateButtonText(const QString &text);
    void updateButtonActionBlock(std::function<void()> block);
    // Repaints at once.
    void updateBackgroundColor(const QColor &color);
    // Runs the model's block.
    void buttonAction();

private:
    void applyBackgroundColor();

    std::unique_ptr<Ui::TWDashboardBannerViewController> m_ui;
    TWDashboardBannerModel *m_model = nullptr;
};
