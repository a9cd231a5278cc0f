#pragma once
// A view that reports each mouse press to its delegate, with a dictionary that tells the views apart: the
// course drawers of the dashboard, the attendance drawers, the target-question results view.

#include <QVariantMap>
#include <QWidget>

class QMouseEvent;
class TWClickableView;

class TWClickableViewDelegate {
public:
    virtual ~TWClickableViewDelegate() = default;
    virtual void clickableView(TWClickableView *view, QMouseEvent *mouseDownEvent) = 0;
};

class TWClickableView : public QWidget {
    Q_OBJECT
public:
    explicit TWClickableView(QWidget *parent = nullptr);

    // Not owned: the owner clears it in its cleanup.
    TWClickableViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TWClickableViewDelegate *delegate) { m_delegate = delegate; }
    const QVariantMap &userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    TWClickableViewDelegate *m_delegate = nullptr;
    QVariantMap m_userInfo;
};
