#pragma once
// The state of a collapsible drawer header: its label, colours, the arrow picture that follows its
// collapsed state, and the dictionary handed to its delegate with each click to tell drawers apart.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The header's arrow pictures (resources/widgets).
inline constexpr char kDrawerArrowDownImage[] = "AttendeesWindowArrowDown";
inline constexpr char kDrawerArrowRightImage[] = "AttendeesWindowArrowRight";

class TWDrawerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDrawerCollapsed READ isDrawerCollapsed WRITE setIsDrawerCollapsed NOTIFY
            isDrawerCollapsedChanged)
    Q_PROPERTY(QString label READ label WRITE updateLabel NOTIFY labelChanged)
    Q_PROPERTY(QString image READ image NOTIFY imageChanged)

public:
    // A null label stands for ""; an invalid colour for white (background) or black (text).
    TWDrawerModel(const QString &label, bool isDrawerCollapsed, const QColor &backgroundColor,
        const QColor &textColor, const QVariantMap &userInfo, QObject *parent = nullptr);
    ~TWDrawerModel() override;

    bool isDrawerCollapsed() const { return m_isDrawerCollapsed; }
    // Tells the observers of the state and of the picture on every set, even with the same value.
    void setIsDrawerCollapsed(bool isDrawerCollapsed);
    QString label() const { return m_label; }
    void updateLabel(const QString &label);
    // The arrow's picture name: down while expanded, right while collapsed.
    QString image() const;
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor textColor() const { return m_textColor; }
    const QVariantMap &userInfo() const { return m_userInfo; }

    void toggleDrawer() { setIsDrawerCollapsed(!m_isDrawerCollapsed); }
    // Sets the state to itself again, so that whoever draws the arrow draws it anew.
    void resetDrawerImageState() { setIsDrawerCollapsed(m_isDrawerCollapsed); }

signals:
    void isDrawerCollapsedChanged();
    void labelChanged();
    void imageChanged();

private:
    bool m_isDrawerCollapsed;
    QString m_label;
    QColor m_backgroundColor;
    QColor m_textColor;
    QVariantMap m_userInfo;
};
