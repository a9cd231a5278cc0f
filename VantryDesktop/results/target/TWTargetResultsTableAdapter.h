#pragma once
// One row of the target results table: a category label, its votes, its percent text and its points,
// with the score category the points belong to.

#include <QString>

#include <memory>

class TWTargetResultsTableAdapter {
public:
    QString response() const { return m_response; }
    void setResponse(const QString &response) { m_response = response; }
    qint64 votes() const { return m_votes; }
    void setVotes(qint64 votes) { m_votes = votes; }
    QString percent() const { return m_percent; }
    void setPercent(const QString &percent) { m_percent = percent; }
    double points() const { return m_points; }
    void setPoints(double points) { m_points = points; }
    // "Correct", "Incorrect" or "Ungraded".
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

private:
    QString m_response = QStringLiteral("");
    qint64 m_votes = 0;
    QString m_percent = QStringLiteral("");
    double m_points = 0;
    QString m_identifier;
};
using TWTargetResultsTableAdapterPtr = std::shared_ptr<TWTargetResultsTableAdapter>;
