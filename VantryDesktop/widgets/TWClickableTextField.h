#pragma once
// A label that acts like a link: while enabled it is drawn in the link colour, shows the pointing hand and
// runs its action on a click inside it; its text is never selected or edited by a click.

#include <QLabel>
#include <QPointer>

#include <functional>

class TWClickableTextField : public QLabel {
    Q_OBJECT
public:
    using Action = std::function<void(TWClickableTextField *sender)>;

    // Starts enabled, in the link colour.
    explicit TWClickableTextField(QWidget *parent = nullptr);
    explicit TWClickableTextField(const QString &text, QWidget *parent = nullptr);

    // Its own flag, apart from QWidget's enabled state (which this hides on purpose: a disabled link still
    // draws as text).
    bool isEnabled() const { return m_isEnabled; }
    // Stores the flag alone; the colour and the cursor stay.
    void setIsEnabled(bool flag);
    // Stores the flag and draws in the link colour when true, black when false.
    void setEnabledAndColor(bool flag);

    // action runs with this field while parentObject lives; no action, or a parent gone, ignores clicks.
    void setAction(const Action &action, QObject *parentObject);
    QObject *parentObject() const { return m_parentObject; }
    bool hasAction() const { return static_cast<bool>(m_actionOnClick); }

    void setTextColor(const QColor &color);
    QColor textColor() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void resetCursor();

    bool m_isEnabled = false;
    QPointer<QObject> m_parentObject;
    Action m_actionOnClick;
};
