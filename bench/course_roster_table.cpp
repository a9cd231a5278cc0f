// The course roster of a class of 2,000, against a plain Qt table of the same rows in one run: building the
// table from the roster, showing it (laid out and drawn once at the dashboard's size) and sorting it by name
// the other way (a header click). Ours is the roster panel with its model and drawn cells; the plain one a
// QStandardItemModel with check boxes, colours and icons behind a QSortFilterProxyModel in a QTableView.
// Rounds alternate which side goes first; reports the median time of each side and the median of the
// per-round ratios (plain over ours: above 1, ours is faster), and the widgets each table holds with 2,000
// rows and with 20.
//
// Goal: ratio at least 1 for build + show + sort, and a widget count that does not grow with the rows.
#include "courses/roster/TWCourseRosterViewController.h"
#include "courses/roster/TWCourseRosterViewModel.h"
#include "dispatch/ProcessEnd.h"
#include "frame/TWDependencyResolver.h"

#include "records/KeloRoster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kStudents = 2000;
constexpr int kRounds = 15;
const QSize kSize(820, 560);

QString idOf(int i)
{
    return QStringLiteral("%1-2222-4333-8444-555555555555").arg(i, 8, 16, QLatin1Char('0')).toUpper();
}

KeloRosterPtr makeRoster(int students)
{
    std::mt19937 random(69);
    const QStringList firsts { "Ada", "Bea", "Chen", "Dana", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jun" };
    std::vector<KeloParticipantPtr> people;
    for (int i = 0; i < students; ++i) {
        auto p = std::make_shared<KeloParticipant>();
        p->setIdentifier(idOf(i));
        if (i % 50 != 7) {
            p->setFirstName(firsts.at(int(random() % firsts.size())));
            p->setLastName(QStringLiteral("Student%1").arg(random() % 100000));
        }
        p->setEmail(QStringLiteral("student%1@example.edu").arg(i));
        p->setStudentId(QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')));
        auto clickers = JsonList::create();
        clickers->append(
            QStringLiteral("%1").arg(i * 2654435761u % 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper());
        if (i % 40 == 3) {
            // Claims the clicker of the student before.
            const QString shared = QStringLiteral("%1")
                                       .arg((i - 1) * 2654435761u % 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                       .toUpper();
            clickers->append(shared);
            auto conflict = std::make_shared<KeloClickerConflict>();
            conflict->setRemoteId(shared);
            conflict->setCurOwner(idOf(i - 1));
            p->setClickerConflicts({ conflict });
        }
        p->setRemoteIds(clickers);
        p->setBlockedUser(i % 25 == 0 ? 1 : 0);
        p->setIsSelfRemoved(i % 30 == 0);
        people.push_back(p);
    }
    auto roster = std::make_shared<KeloRoster>();
    roster->setParticipants(people);
    return roster;
}

struct Times {
    double build = 0;
    double show = 0;
    double sort = 0;
    double total() const { return build + show + sort; }
};

int widgetCount(const QWidget *root)
{
    return int(root->findChildren<QWidget *>().size());
}

// Ours: the dashboard hands the roster to the panel's model, which builds the rows and sorts by name.
Times runOurs(TWDependencyResolver &resolver, const KeloRosterPtr &roster, int *widgets = nullptr)
{
    Times t;
    QElapsedTimer timer;
    timer.start();
    TWCourseRosterViewController panel(resolver);
    panel.resize(kSize);
    panel.model()->setupActiveAndRemovedStudentsWithRoster(roster, idOf(99999));
    t.build = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    panel.show();
    QImage image = panel.grab().toImage();
    t.show = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    panel.tableView()->horizontalHeader()->setSortIndicator(
        TWCourseRosterViewModel::NameColumn, Qt::AscendingOrder);
    image = panel.tableView()->viewport()->grab().toImage();
    t.sort = double(timer.nsecsElapsed()) / 1e6;
    if (widgets != nullptr)
        *widgets = widgetCount(&panel);
    return t;
}

// The plain table: the same texts, check states, colours and conflict marks as items.
Times runPlain(const KeloRosterPtr &roster, int *widgets = nullptr)
{
    Times t;
    QElapsedTimer timer;
    timer.start();
    QStandardItemModel items(0, 7);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&items);
    QTableView table;
    table.resize(kSize);
    table.verticalHeader()->hide();
    table.setModel(&proxy);
    table.setSortingEnabled(true);
    const QIcon conflictIcon = table.style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const KeloParticipantPtr &p : roster->participants()) {
        if (p->blockedUser() != 0)
            continue;
        const QColor color = p->isSelfRemoved() ? QColor(0x99, 0x99, 0x99) : QColor(Qt::black);
        QList<QStandardItem *> row;
        auto *check = new QStandardItem;
        check->setCheckable(true);
        row.append(check);
        const QString name = p->firstName().isEmpty() || p->lastName().isEmpty()
            ? QStringLiteral("-- Not Registered --")
            : QStringLiteral("%1, %2").arg(p->lastName(), p->firstName());
        QStringList clickers;
        for (const JsonValue &v : *p->remoteIds())
            clickers.append(v.toString());
        for (const QString &text :
            { name, p->email(), p->studentId(), clickers.join(QStringLiteral(", ")) }) {
            auto *item = new QStandardItem(text);
            item->setForeground(color);
            row.append(item);
        }
        auto *mark = new QStandardItem;
        if (!p->clickerConflicts().empty())
            mark->setIcon(conflictIcon);
        row.append(mark);
        auto *status
            = new QStandardItem(p->isSelfRemoved() ? QStringLiteral("Dropped") : QStringLiteral("Active"));
        status->setForeground(color);
        row.append(status);
        items.appendRow(row);
    }
    table.sortByColumn(1, Qt::DescendingOrder);
    t.build = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    table.show();
    QImage image = table.grab().toImage();
    t.show = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    table.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    image = table.viewport()->grab().toImage();
    t.sort = double(timer.nsecsElapsed()) / 1e6;
    if (widgets != nullptr)
        *widgets = widgetCount(&table);
    return t;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : kRounds;
    TWDependencyResolver resolver;
    const KeloRosterPtr roster = makeRoster(kStudents);
    // One warm-up each: fonts, styles and pictures load once.
    runOurs(resolver, roster);
    runPlain(roster);

    std::vector<double> ours[4], plain[4], ratios[4];
    for (int round = 0; round < rounds; ++round) {
        Times o, p;
        if (round % 2 == 0) {
            o = runOurs(resolver, roster);
            p = runPlain(roster);
        } else {
            p = runPlain(roster);
            o = runOurs(resolver, roster);
        }
        const double os[4] = { o.build, o.show, o.sort, o.total() };
        const double ps[4] = { p.build, p.show, p.sort, p.total() };
        for (int k = 0; k < 4; ++k) {
            ours[k].push_back(os[k]);
            plain[k].push_back(ps[k]);
            ratios[k].push_back(os[k] > 0 ? ps[k] / os[k] : 0);
        }
    }
    std::printf(
        "course roster of %d students, %d rounds (ms, medians; ratio = plain / ours)\n", kStudents, rounds);
    const char *names[4] = { "build", "show", "sort", "build + show + sort" };
    for (int k = 0; k < 4; ++k)
        std::printf("%-22s ours %8.2f   plain %8.2f   ratio %5.2fx\n", names[k], median(ours[k]),
            median(plain[k]), median(ratios[k]));

    int oursMany = 0, oursFew = 0, plainMany = 0, plainFew = 0;
    runOurs(resolver, roster, &oursMany);
    runPlain(roster, &plainMany);
    const KeloRosterPtr small = makeRoster(20);
    runOurs(resolver, small, &oursFew);
    runPlain(small, &plainFew);
    std::printf("widgets: ours %d with %d students, %d with 20; plain %d and %d\n", oursMany, kStudents,
        oursFew, plainMany, plainFew);
    ProcessEnd::run();
    return 0;
}
