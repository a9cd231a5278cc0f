#pragma once
// A text field that carries the key of the value it edits.

#include <QLineEdit>

class TWTextFieldWithKey : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    const QString &key() const { return m_key; }
    void setKey(const QString &key) { m_key = key; }

private:
    QString m_key;
};
