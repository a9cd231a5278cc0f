#pragma once
// The picture button of the session toolbars: a two-state button drawn from pictures (normal, selected,
// hover, pressed, disabled) with an optional title over them. A click toggles the state and, when the state
// changed, runs the action. State 1 means that the window the button stands for is shown. Tab reaches it,
// Space and Return press it as a click does, and a ring shows that it has the keyboard focus.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class TWToolbarButtons : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void(TWToolbarButtons *sender)>;
    // Sees every release first; true swallows it.
    using ClickHandler = std::function<bool()>;

    // All pictures empty, state 0, no title font, initial point zero; frame is a Qt frame in parent.
    explicit TWToolbarButtons(const QRect &frame, QWidget *parent = nullptr);
    explicit TWToolbarButtons(QWidget *parent = nullptr);

    // The normal picture shows at once; the others are stored and show when the look next changes.
    const QPixmap &primary() const { return m_primary; }
    void setPrimary(const QPixmap &image);
    const QPixmap &secondary() const { return m_secondary; }
    void setSecondary(const QPixmap &image) { m_secondary = image; }
    const QPixmap &hover() const { return m_hover; }
    void setHover(const QPixmap &image) { m_hover = image; }
    const QPixmap &intermediate() const { return m_intermediate; }
    void setIntermediate(const QPixmap &image) { m_intermediate = image; }
    const QPixmap &disabled() const { return m_disabled; }
    void setDisabled(const QPixmap &image) { m_disabled = image; }
    // The picture shown now.
    const QPixmap &image() const { return m_image; }

    // 0 off, 1 on; every value but 1 looks like 0. Setting it updates the look.
    qint64 state() const { return m_state; }
    void setState(qint64 state);

    // The title, drawn 25 points from the left edge, centred vertically.
    QString stringValue() const { return m_stringValue; }
    void setStringValue(const QString &value);
    std::optional<QFont> titleFont() const { return m_titleFont; }
    void setTitleFont(const std::optional<QFont> &font);
    std::optional<QColor> textColor() const { return m_textColor; }
    void setTextColor(const std::optional<QColor> &color) { m_textColor = color; }

    // Multi-click buttons take double and triple clicks as clicks, and hover in state 1.
    bool isMultiClick() const { return m_isMultiClick; }
    void setIsMultiClick(bool multiClick) { m_isMultiClick = multiClick; }
    // Whether the action fired since the last press.
    bool actionOccurred() const { return m_actionOccurred; }
    void setActionOccurred(bool occurred) { m_actionOccurred = occurred; }
    const ClickHandler &toolbarButtonClickHandler() const { return m_toolbarButtonClickHandler; }
    void setToolbarButtonClickHandler(const ClickHandler &handler) { m_toolbarButtonClickHandler = handler; }
    // Where the last press happened, in window coordinates.
    QPointF initialPoint() const { return m_initialPoint; }
    void setInitialPoint(const QPointF &point) { m_initialPoint = point; }

    // action runs with this button while target lives; without either a state change only marks the press
    // as fired.
    void setAction(const Action &action, QObject *target);

    // It has the keyboard focus from the keyboard, and shows its ring.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

    // The pictures of a look set, loaded by the caller: the same picture for every look but hover.
    void setImages(const QPixmap &image, const QPixmap &hoverImage);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateVisualState();
    void showImage(const QPixmap &image);
    void hoverStep();
    void press(QMouseEvent *event);
    // The release steps for a point in the button's coordinates.
    void release(const QPointF &point, int clickCount);
    void titleMayHaveChanged(bool changed);

    QPixmap m_primary;
    QPixmap m_secondary;
    QPixmap m_hover;
    QPixmap m_intermediate;
    QPixmap m_disabled;
    QPixmap m_image;
    qint64 m_state = 0;
    QString m_stringValue;
    std::optional<QFont> m_titleFont;
    std::optional<QColor> m_textColor;
    bool m_isMultiClick = false;
    bool m_actionOccurred = false;
    ClickHandler m_toolbarButtonClickHandler;
    QPointF m_initialPoint;
    Action m_action;
    QPointer<QObject> m_target;
    // The mouse button is down on the button, and the click count of that press.
    bool m_pressed = false;
    int m_clickCount = 1;
    // The focus came from the keyboard (Tab, a key press on the button), not from a click: only then the
    // ring shows.
    bool m_keyboardFocus = false;
};
