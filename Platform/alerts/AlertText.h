#pragma once
// An alert's message that changes while the alert is up: a question about a number that goes on changing
// (votes still held) shows the number as it stands, not as it stood when the alert opened.

#include <QObject>
#include <QString>

class AlertText : public QObject {
    Q_OBJECT
public:
    explicit AlertText(const QString &text = QString(), QObject *parent = nullptr)
        : QObject(parent)
        , m_text(text)
    {
    }

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        emit changed(m_text);
    }

signals:
    void changed(const QString &text);

private:
    QString m_text;
};
