// The attendees table of a class of 2,000: merging the class into the table (an attendance check
// of 2,000 students, then each of them joining the polling session and turning their row into a
// polling row), and re-sorting the table by name after 100 more students joined. The table's
// controller reloads after every change, as the attendees window does. Reports the time per merge
// of all 2,000 and per re-sort after 100 joins.
#include "BenchWidgetsMain.h"

#include "session/TWPollingSessionModel.h"
#include "session/attendees/TWAttendeesTableViewController.h"

#include "records/KeloCourse.h"

#include <QTableView>

namespace {

constexpr int kStudents = 2000;
constexpr int kJoins = 100;

QString studentId(int i)
{
    return QStringLiteral("%1-2222-4333-8444-555555555555").arg(i, 8, 16, QLatin1Char('0'));
}

QList<TWAttendanceSessionParticipantV1Ptr> attendanceCheck()
{
    QList<TWAttendanceSessionParticipantV1Ptr> participants;
    for (int i = 0; i < kStudents; ++i) {
        auto p = TWAttendanceSessionParticipantV1::attendanceSessionParticipant();
        p->setUserId(VantryID::identifierFromString(studentId(i)));
        p->setFirstName(QStringLiteral("Student"));
        p->setLastName(QString::number((i * 7919) % kStudents));
        p->setAttendanceStatus(i % 10 ? QStringLiteral("PRESENT") : QStringLiteral("ABSENT"));
        participants.append(p);
    }
    return participants;
}

// The ids as the socket sends them: upper case, against the attendance check's lower case.
TWPollingSessionAttendeeAdapterPtr joining(int i)
{
    return std::make_shared<TWPollingSessionAttendeeAdapter>(
        studentId(i).toUpper(), QStringLiteral("Student"), QString::number((i * 7919) % kStudents), false);
}

struct Table {
    Table()
        : session(nullptr, nullptr, KeloCourse::course(), QString(), nullptr)
        , controller(&session, nullptr, true)
    {
        controller.updateIsAttendingDrawerCollapsedState(false);
    }
    ~Table()
    {
        controller.cleanup();
        session.cleanup();
    }
    TWPollingSessionModel session;
    TWAttendeesTableViewController controller;
};

void mergeClass(benchmark::State &state)
{
    const QList<TWAttendanceSessionParticipantV1Ptr> participants = attendanceCheck();
    std::vector<TWPollingSessionAttendeeAdapterPtr> attendees;
    for (int i = 0; i < kStudents; ++i)
        attendees.push_back(joining(i));
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<Table>();
        state.ResumeTiming();
        table->controller.setupAttendeesAdapters(participants, true);
        for (const TWPollingSessionAttendeeAdapterPtr &attendee : attendees)
            table->controller.updateAfterPollingSessionAttendeeDidJoin(attendee);
        benchmark::DoNotOptimize(table->controller.getAttendingCount());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["joins"] = benchmark::Counter(
        double(state.iterations()) * kStudents, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(mergeClass)->Unit(benchmark::kMillisecond);

void resortAfterJoins(benchmark::State &state)
{
    Table table;
    table.controller.setupAttendeesAdapters(attendanceCheck(), true);
    for (int i = 0; i < kStudents; ++i)
        table.controller.updateAfterPollingSessionAttendeeDidJoin(joining(i));
    table.controller.clickColumnHeader(TWAttendeesTableViewController::NameColumn);
    // The same 100 latecomers join before each re-sort and leave after it, so every round sorts
    // 2,100 rows of which the last 100 are out of place.
    QList<TWPollingSessionAttendeeAdapterPtr> latecomers;
    for (int i = 0; i < kJoins; ++i)
        latecomers.append(joining(kStudents + i));
    for (auto _ : state) {
        state.PauseTiming();
        for (const TWPollingSessionAttendeeAdapterPtr &attendee : latecomers)
            table.controller.updateAfterPollingSessionAttendeeDidJoin(attendee);
        state.ResumeTiming();
        table.controller.sortDescriptorsDidChange();
        benchmark::DoNotOptimize(table.controller.numberOfRows());
        state.PauseTiming();
        table.controller.updateAfterPollingSessionAttendeesDidLeave(latecomers);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(kStudents + kJoins);
}
BENCHMARK(resortAfterJoins)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
