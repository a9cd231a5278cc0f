#pragma once
// A table that reports the row clicked to its delegate and never changes its selection by a click; while
// not enabled (as it starts) clicks do nothing at all.

#include <QTableView>

class TWCustomClickableTableView;

class TWCustomClickableTableViewDelegate {
public:
    virtual ~TWCustomClickableTableViewDelegate() = default;
    virtual void tableView(TWCustomClickableTableView *tableView, qint64 clickedRow) = 0;
};

class TWCustomClickableTableView : public QTableView {
    Q_OBJECT
public:
    explicit TWCustomClickableTableView(QWidget *parent = nullptr);

    // Its own flag, apart from QWidget's enabled state.
    bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool flag) { m_isEnabled = flag; }
    // Not owned: the owner clears it in its cleanup.
    TWCustomClickableTableViewDelegate *customDelegate() const { return m_customDelegate; }
    void setCustomDelegate(TWCustomClickableTableViewDelegate *delegate) { m_customDelegate = delegate; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_isEnabled = false;
    TWCustomClickableTableViewDelegate *m_customDelegate = nullptr;
};
