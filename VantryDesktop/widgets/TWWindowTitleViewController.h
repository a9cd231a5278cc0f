#pragma once
// The title bar of a window that hides the platform's own: its title and a close button, which it reports
// to its delegate; the delegate decides what closing means.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class TWToolbarButtons;

class TWWindowTitleDelegate {
public:
    virtual ~TWWindowTitleDelegate() = default;
    virtual void closeButtonWasPressed(QObject *sender) = 0;
};

// The title shown.
class TWWindowTitleModel {
public:
    // A null title is kept as "".
    explicit TWWindowTitleModel(const QString &titleString);
    ~TWWindowTitleModel();
    TWWindowTitleModel(const TWWindowTitleModel &) = delete;
    TWWindowTitleModel &operator=(const TWWindowTitleModel &) = delete;

    QString titleString() const { return m_titleString; }

private:
    QString m_titleString;
};

class TWWindowTitleViewController : public QObject {
    Q_OBJECT
public:
    // The bar's layout: its size, colour and the close button's place (Qt frames).
    static constexpr QSize kViewSize { 300, 24 };
    static constexpr QRect kCloseButtonFrame { 4, 5, 25, 15 };

    // delegate is not owned: the owner calls cleanup() before it goes.
    TWWindowTitleViewController(
        const QString &titleString, TWWindowTitleDelegate *delegate, QObject *parent = nullptr);
    ~TWWindowTitleViewController() override;

    TWWindowTitleDelegate *delegate() const { return m_delegate; }
    TWWindowTitleModel *model() const { return m_model.get(); }
    // The bar; the owner adds it to its title area, which then owns it.
    QWidget *view() const { return m_view; }
    QLabel *titleLabel() const { return m_titleLabel; }
    TWToolbarButtons *closeButton() const { return m_closeButton; }

    // The close button's action: the button back to its normal look, then the delegate told.
    void closeButton(QObject *sender);
    // Clears the delegate and drops the model; safe to call twice.
    void cleanup();

private:
    TWWindowTitleDelegate *m_delegate = nullptr;
    std::unique_ptr<TWWindowTitleModel> m_model;
    QPointer<QWidget> m_view;
    QLabel *m_titleLabel = nullptr;
    TWToolbarButtons *m_closeButton = nullptr;
};
