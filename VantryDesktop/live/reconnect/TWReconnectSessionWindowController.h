#pragma once
// The "Reconnecting..." panel a live session shows while its socket tries to open again, with a Cancel
// button. The session watches the panel close (panelWillClose): closed by Cancel or by its title bar,
// the reconnect counts as given up (canceled); closed because the socket opened again, it does not.

#include "widgets/TWWindowControllerBase.h"

class QPushButton;

inline constexpr char kReconnectingTitle[] = "Reconnecting...";

class TWReconnectSessionWindowController : public TWWindowControllerBase {
    Q_OBJECT
public:
    explicit TWReconnectSessionWindowController(QObject *parent = nullptr);
    ~TWReconnectSessionWindowController() override;

    // The Cancel button: given up, then closed.
    void cancel();
    // The socket is open again: closed without counting as given up.
    void reconnectSuceeded();

    bool canceled() const { return m_canceled; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    // The panel is closing, after canceled has been settled.
    void panelWillClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_canceled = false;
    bool m_succeeded = false;
    bool m_closing = false;
    QPushButton *m_cancelButton = nullptr;
};
