#pragma once
// A plain window standing for one that is not built yet: it says what it stands for and closes with its
// one button. Its owner watches it close.

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

class StandInWindow : public QWidget {
    Q_OBJECT
public:
    StandInWindow(const QString &title, const QString &text, const QString &closeTitle);

    // A plain widget holding a stand-in's window and its controller, which go together with it (the
    // screenshot gallery shows stand-ins that way).
    static std::unique_ptr<QWidget> framedWithOwner(QObject *owner, QWidget *window);
    // Shows "<what> is not built yet." for a control whose window is not built: one window per slot,
    // brought forward and re-worded when it already shows, gone once closed.
    static void showNotBuiltYet(QPointer<StandInWindow> &slot, const QString &what);

    void setText(const QString &text);
    // Where a stand-in adds widgets of its own, above the close button.
    QVBoxLayout *contentLayout() const { return m_contentLayout; }

private:
    QLabel *m_label;
    QVBoxLayout *m_contentLayout;
};
