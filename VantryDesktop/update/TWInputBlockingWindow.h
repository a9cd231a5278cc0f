#pragma once
// A window that can swallow all user input: while windowShouldBlockInput is set, no click, key, wheel turn,
// touch or drag reaches it or anything in it; clearing the flag lets them through again at once.

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

class TWInputBlockingWindow : public QWidget {
    Q_OBJECT
public:
    explicit TWInputBlockingWindow(QWidget *parent = nullptr);
    ~TWInputBlockingWindow() override;

    // The release-notes view (set by the controller).
    QTextBrowser *webView() const { return m_webView; }
    void setWebView(QTextBrowser *webView) { m_webView = webView; }

    bool windowShouldBlockInput() const { return m_windowShouldBlockInput; }
    void setWindowShouldBlockInput(bool block);

    // Whether the event is one of the user's input (the kinds dropped while blocked).
    static bool isUserInput(const QEvent *event);

protected:
    // Qt hands input to the widget under the pointer or in focus directly, not through the window: the
    // blocking is an application filter for as long as the flag is set.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInThisWindow(const QObject *receiver) const;

    QPointer<QTextBrowser> m_webView;
    bool m_windowShouldBlockInput = false;
};
