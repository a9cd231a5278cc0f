#pragma once
// One row of the session history table: what it shows of its session and the identifier that ties it to
// the session.

#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

class TWSessionHistoryTableAdapter {
public:
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &name) { m_sessionName = name; }
    // 2 polling, 3 quizzing.
    uint64_t type() const { return m_type; }
    void setType(uint64_t type) { m_type = type; }
    // Every question of the session is graded, and it has at least one.
    bool isGraded() const { return m_isGraded; }
    void setIsGraded(bool graded) { m_isGraded = graded; }
    uint64_t questionCount() const { return m_questionCount; }
    void setQuestionCount(uint64_t count) { m_questionCount = count; }
    VantryDate dateAdded() const { return m_dateAdded; }
    void setDateAdded(const VantryDate &date) { m_dateAdded = date; }
    VantryDate endDate() const { return m_endDate; }
    void setEndDate(const VantryDate &date) { m_endDate = date; }
    VantryID identifier() const { return m_identifier; }
    void setIdentifier(const VantryID &identifier) { m_identifier = identifier; }
    // The session has not ended.
    bool isInProgress() const { return m_isInProgress; }
    void setIsInProgress(bool inProgress) { m_isInProgress = inProgress; }

private:
    QString m_sessionName = QStringLiteral("");
    uint64_t m_type = 0;
    bool m_isGraded = false;
    uint64_t m_questionCount = 0;
    VantryDate m_dateAdded = VantryDate::now();
    VantryDate m_endDate = VantryDate::now();
    VantryID m_identifier = VantryID::randomVantryID();
    bool m_isInProgress = false;
};

using TWSessionHistoryTableAdapterPtr = std::shared_ptr<TWSessionHistoryTableAdapter>;
using TWSessionHistoryTableAdapterList = QList<TWSessionHistoryTableAdapterPtr>;
