#pragma once
// A collapsible drawer header drawn from a drawer model (its label and arrow), with a click area that tells
// the delegate which drawer was clicked: the course column's drawers and the attendees window's.

#include "widgets/TWClickableView.h"
#include "widgets/TWDrawerModel.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

class TWDrawerDelegate {
public:
    virtual ~TWDrawerDelegate() = default;
    // clickArea's user information names the drawer.
    virtual void drawerViewWasClicked(TWClickableView *clickArea) = 0;
};

class TWDrawerViewController : public QObject, public TWClickableViewDelegate {
    Q_OBJECT
public:
    TWDrawerViewController(const QString &label, TWDrawerDelegate *delegate, bool isDrawerCollapsed,
        const QColor &backgroundColor, const QColor &textColor, const QVariantMap &userInfo,
        QObject *parent = nullptr);
    ~TWDrawerViewController() override;

    // The header; owned by the controller until a parent view takes it.
    TWClickableView *view() const { return m_clickableView; }
    TWDrawerModel *model() const { return m_model; }
    QLabel *labelField() const { return m_labelField; }
    QLabel *arrowImageView() const { return m_arrowImageView; }

    // Drops the delegate and the model.
    void cleanup();
    QVariantMap getUserInfo() const;
    void updateLabelWithString(const QString &label);
    void toggleDrawer();
    void resetDrawerImageState();

    void clickableView(TWClickableView *view, QMouseEvent *mouseDownEvent) override;

private:
    void showModel();

    TWDrawerDelegate *m_delegate;
    QPointer<TWDrawerModel> m_model;
    QPointer<TWClickableView> m_clickableView;
    QLabel *m_labelField = nullptr;
    QLabel *m_arrowImageView = nullptr;
};
