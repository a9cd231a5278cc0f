#pragma once
// One row of the attendees table: the row adapter of each kind of session that knows the
// student; the cells show the one of the kind that runs. Any of the three may be absent.

#include "live/TWQuizzingSessionAttendeeAdapter.h"
#include "session/attendees/TWPollingSessionAttendeeAdapter.h"

#include <memory>

// The attendance row, made by the attendees table.
class TWAttendanceSessionAttendeeAdapter;
using TWAttendanceSessionAttendeeAdapterPtr = std::shared_ptr<TWAttendanceSessionAttendeeAdapter>;

// The sort keys of the attendees table, one per adapter kind.
inline constexpr char kAttendanceSessionAttendeeAdapterKey[] = "attendanceSessionAttendeeAdapter";
inline constexpr char kPollingSessionAttendeeAdapterKey[] = "pollingSessionAttendeeAdapter";
inline constexpr char kQuizzingSessionAttendeeAdapterKey[] = "quizzingSessionAttendeeAdapter";

class TWAttendanceSessionAttendeesAdaptersContainer {
public:
    TWAttendanceSessionAttendeesAdaptersContainer(const TWAttendanceSessionAttendeeAdapterPtr &attendance,
        const TWPollingSessionAttendeeAdapterPtr &polling,
        const TWQuizzingSessionAttendeeAdapterPtr &quizzing)
        : m_attendanceSessionAttendeeAdapter(attendance)
        , m_pollingSessionAttendeeAdapter(polling)
        , m_quizzingSessionAttendeeAdapter(quizzing)
    {
    }

    TWAttendanceSessionAttendeeAdapterPtr attendanceSessionAttendeeAdapter() const
    {
        return m_attendanceSessionAttendeeAdapter;
    }
    void setAttendanceSessionAttendeeAdapter(const TWAttendanceSessionAttendeeAdapterPtr &adapter)
    {
        m_attendanceSessionAttendeeAdapter = adapter;
    }
    TWPollingSessionAttendeeAdapterPtr pollingSessionAttendeeAdapter() const
    {
        return m_pollingSessionAttendeeAdapter;
    }
    void setPollingSessionAttendeeAdapter(const TWPollingSessionAttendeeAdapterPtr &adapter)
    {
        m_pollingSessionAttendeeAdapter = adapter;
    }
    TWQuizzingSessionAttendeeAdapterPtr quizzingSessionAttendeeAdapter() const
    {
        return m_quizzingSessionAttendeeAdapter;
    }
    void setQuizzingSessionAttendeeAdapter(const TWQuizzingSessionAttendeeAdapterPtr &adapter)
    {
        m_quizzingSessionAttendeeAdapter = adapter;
    }

private:
    TWAttendanceSessionAttendeeAdapterPtr m_attendanceSessionAttendeeAdapter;
    TWPollingSessionAttendeeAdapterPtr m_pollingSessionAttendeeAdapter;
    TWQuizzingSessionAttendeeAdapterPtr m_quizzingSessionAttendeeAdapter;
};
