#pragma once
// What a panel's banner strip shows: its message, its button's title, its colour, whether it is hidden and
// what its button does.

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class TWDashboardBannerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isViewHidden READ isViewHidden WRITE setIsViewHidden NOTIFY isViewHiddenChanged)
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText NOTIFY labelTextChanged)
    Q_PROPERTY(QString buttonText READ buttonText WRITE setButtonText NOTIFY buttonTextChanged)
    Q_PROPERTY(
        QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
public:
    using ActionBlock = std::function<void()>;

    explicit TWDashboardBannerModel(QObject *parent = nullptr);

    bool isViewHidden() const { return m_isViewHidden; }
    void setIsViewHidden(bool hidden);
    QString labelText() const { return m_labelText; }
    void setLabelText(const QString &text);
    QString buttonText() const { return m_buttonText; }
    void setButtonText(const QString &text);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // Never empty: an empty block is kept as one that does nothing.
    const ActionBlock &actionBlock() const { return m_actionBlock; }
    void setActionBlock(ActionBlock block);

Q_SIGNALS:
    void isViewHiddenChanged();
    void labelTextChanged();
    void buttonTextChanged();
    void backgroundColorChanged();

private:
    bool m_isViewHidden = true;
    QString m_labelText = QStringLiteral("");
    QString m_buttonText = QStringLiteral("");
    QColor m_backgroundColor = Qt::white;
    ActionBlock m_actionBlock = [] {};
};
