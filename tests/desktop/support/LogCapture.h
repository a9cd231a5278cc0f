#pragma once
// Every message the program logs while one of these lives, with its category; telemetry events are counted
// by the line the event log writes for each.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
    LogCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &message) {
                s_lines->append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
            });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    int telemetryEvents() const
    {
        return int(m_lines.filter(QStringLiteral("Fennic network error log:")).size());
    }
    const QStringList &lines() const { return m_lines; }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
