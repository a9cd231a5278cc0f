#pragma once
// One row of a course's roster table: what the roster shows of a student, and the row's check box. Rows are
// shared between the list of the tab on show and the tab's own list, so a check set through one is seen
// through the other.

#include "widgets/TWAttributedString.h"

#include "core/VantryID.h"
#include "records/KeloClickerConflict.h"
#include "records/KeloParticipant.h"

#include <QColor>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The name of a student whose first or last name is missing: a clicker that voted without being registered.
inline constexpr char kNotRegisteredName[] = "-- Not Registered --";
inline constexpr char kDroppedStatus[] = "Dropped";
inline constexpr char kActiveStatus[] = "Active";

struct TWCourseRosterTableAdapter {
    // 0 off, 1 on.
    int checkboxState = 0;
    // "Last, First", or kNotRegisteredName.
    QString name;
    QString email;
    QString studentId;
    // The clicker ids: those another student owns in red first, then the others in the row's colour.
    TWAttributedString remoteIdsString;
    QString statusString;
    bool isClickerConflictIconHidden = true;
    // As the service sent it: the key of blocking and of every lookup, compared without regard to case.
    QString participantId;
    // The participant's own conflicts.
    std::vector<KeloClickerConflictPtr> clickerConflicts;
    QString firstName;
    QString lastName;
    bool isBlockedUser = false;
    KeloParticipantPtr participant;
    std::optional<VantryID> identifier;
    QColor textColor = Qt::black;
    bool isSelfRemoved = false;
};

using TWCourseRosterTableAdapterPtr = std::shared_ptr<TWCourseRosterTableAdapter>;
