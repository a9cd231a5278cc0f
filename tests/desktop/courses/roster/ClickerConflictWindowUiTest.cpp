// The clicker conflict window: who it lists with which mark and in which order, its sentence with or without
// an owner on show, and how it fits its height to the sentence.
#include "RosterFixtures.h"

#include "courses/roster/TWClickerConflictViewModel.h"
#include "courses/roster/TWClickerConflictWindowController.h"
#include "courses/roster/TWCourseRosterViewModel.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWWindowControllerBase.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The owner (1) and the claimants: 2 and 12 claim it; 3 is not on the tab; the ids arrive in another case.
QList<TWCourseRosterTableAdapterPtr> rows(const QString &ownerLast = u"Owner"_s)
{
    // The owner's last name is a parameter so that the height test can lengthen the sentence,
    // which names the owner.
    auto owner = rosterStudent(1, u"Olga"_s, ownerLast, { u"AB12"_s });
    auto two = rosterStudent(2, u"Kim"_s, u"Student 10"_s, { u"AB12"_s });
    auto twelve = rosterStudent(12, u"Lee"_s, u"Student 9"_s, { u"ab12"_s });
    // Only Kim's record carries the conflict. Its claimant 3 has no row in the list, so the window
    // has nobody to show for that id.
    rosterConflict(
        two, u"ab12"_s, rosterId(1).toLower(), { rosterId(12).toLower(), rosterId(3), rosterId(2) });
    QList<TWCourseRosterTableAdapterPtr> out;
    // Neither the input order (Kim, Olga, Lee) nor its reverse is the order expected on show, so a
    // window that does not sort fails. The owner must stay at index 1, because a test below
    // removes that index.
    for (const auto &p : { two, owner, twelve })
        out.append(TWCourseRosterViewModel::rowForParticipant(p));
    return out;
}

// Builds a window the way the tests need it: the view model works out the students in conflict
// from the clicked id and the rows, keeps them, and then passes into the window's ownership before
// setup() runs.
std::unique_ptr<TWClickerConflictWindowController> window(
    const QString &clicked, const QList<TWCourseRosterTableAdapterPtr> &list)
{
    auto viewModel = std::make_unique<TWClickerConflictViewModel>();
    viewModel->setConflictedStudents(viewModel->setupConflictedStudents(clicked, list));
    auto made = std::make_unique<TWClickerConflictWindowController>(std::move(viewModel));
    // The unique_ptr owns the window. If Qt also deleted it on close, it would be freed twice and
    // the tests would read a dead window.
    made->setAttribute(Qt::WA_DeleteOnClose, false);
    made->setup();
    return made;
}

// One string per row in display order, with " !" added where the conflict column has an icon, so
// names, marks and order are compared at once.
QStringList shown(const TWClickerConflictWindowController &w)
{
    QStringList out;
    for (int row = 0; row < w.tableView()->rowCount(); ++row) {
        // item() returns null for a cell that was never filled, so this relies on the window
        // putting an item in the conflict column of unmarked rows too.
        const bool marked
            = !w.tableView()->item(row, TWClickerConflictWindowController::ConflictColumn)->icon().isNull();
        out.append(w.tableView()->item(row, 0)->text() + (marked ? u" !"_s : QString()));
    }
    return out;
}

} // namespace

TEST(ClickerConflictWindow, ListsClaimantsOnShowMarkedAndTheOwnerUnmarkedInNumericNameOrder)
{
    // The clicked id is passed in lower case here and unchanged in the tests below; both must find
    // Kim's row.
    const auto w = window(rosterId(2).toLower(), rows());
    // The sentence writes the clicker ID as the conflict entry does, "ab12", although Kim and Olga
    // hold it as "AB12".
    EXPECT_EQ(w->conflictDescription()->text(),
        u"Only Olga Owner will receive credit for responses using clicker ID #ab12."_s);
    // "Student 9" before "Student 10": digits compare by value.
    EXPECT_EQ(shown(*w), QStringList({ u"Owner, Olga"_s, u"Student 9, Lee !"_s, u"Student 10, Kim !"_s }));

    // A header click sorts plainly, without the numeric rule.
    w->sortByName(Qt::AscendingOrder);
    // Compared character by character, "Student 1..." comes before "Student 9" because 1 is less
    // than 9, so Kim moves ahead of Lee.
    EXPECT_EQ(shown(*w), QStringList({ u"Owner, Olga"_s, u"Student 10, Kim !"_s, u"Student 9, Lee !"_s }));
    w->sortByName(Qt::DescendingOrder);
    EXPECT_EQ(shown(*w).first(), u"Student 9, Lee !"_s);
}

TEST(ClickerConflictWindow, OwnerNotOnShowGivesTheFallbackSentenceAndStillLists)
{
    QList<TWCourseRosterTableAdapterPtr> list = rows();
    list.removeAt(1); // the owner was removed from the course
    const auto w = window(rosterId(2), list);
    // With no row for the owner there is no name to show, so the sentence speaks of the current
    // owner instead. Both claimants are still listed and marked.
    EXPECT_EQ(w->conflictDescription()->text(),
        u"Only the current owner of clicker ID #ab12 will receive credit for responses using it."_s);
    EXPECT_EQ(shown(*w), QStringList({ u"Student 9, Lee !"_s, u"Student 10, Kim !"_s }));
    w->okPressed();
    EXPECT_FALSE(w->isVisible());
}

// However long the sentence, it is shown whole, the table and OK follow below it, and nothing leaves the
// window.
TEST(ClickerConflictWindow, HeightFitsTheSentence)
{
    // Zero means that no window has been measured yet: the first pass stores its height and the
    // second must exceed it.
    int shortHeight = 0;
    for (const QString &last : { u"O"_s, QString(u"Very Long Family Name "_s).repeated(24) }) {
        SCOPED_TRACE(last.size());
        const auto w = window(rosterId(2), rows(last));
        // Qt carries out pending resizing and layout when a widget is shown, so the geometry is
        // read only after this call.
        w->show();
        const QLabel *sentence = w->conflictDescription();
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // lower label would cut the last lines.
        EXPECT_GE(sentence->height(), sentence->heightForWidth(sentence->width())) << "the sentence is cut";
        EXPECT_GE(sentence->y(), 0);
        // QRect's bottom() is y + height - 1, so widgets that just touch pass: a label at y 10
        // with height 20 has its bottom at 29, and a table at 30 is clear of it.
        EXPECT_LE(sentence->geometry().bottom(), w->scrollView()->y()) << "the table covers the sentence";
        EXPECT_LE(w->scrollView()->geometry().bottom(), w->okButton()->y()) << "OK covers the table";
        EXPECT_LE(w->okButton()->geometry().bottom(), w->height()) << "OK leaves the window";
        if (shortHeight == 0)
            shortHeight = w->height();
        else
            EXPECT_GT(w->height(), shortHeight) << "a tall sentence makes the window taller";
    }
}

TEST(ClickerConflictNames, SpecialNamesLastAndDigitRunsByValue)
{
    struct Case {
        QString a, b;
        bool numeric;
        int sign;
    };
    // By value 2 is less than 10, but as characters "2" follows "1", so the same pair changes
    // sign. "a007" equals "a7" because both runs are worth 7. Capital "B" comes before "a", so
    // case counts. An empty name follows "z", and the unregistered text follows "zz" even in a
    // plain comparison, where its leading dash would otherwise put it first.
    for (const Case &c : {
             Case { u"a2"_s, u"a10"_s, true, -1 },
             Case { u"a2"_s, u"a10"_s, false, 1 },
             Case { u"a007"_s, u"a7"_s, true, 0 },
             Case { u"B"_s, u"a"_s, true, -1 },
             Case { QString(), u"z"_s, true, 1 },
             Case { u"-- Not Registered --"_s, u"zz"_s, false, 1 },
             Case { u"-- Not Registered --"_s, u"-- Not Registered --"_s, true, 0 },
         }) {
        SCOPED_TRACE((c.a + u" | "_s + c.b).toStdString());
        const int r = TWClickerConflictViewModel::compareNames(c.a, c.b, c.numeric);
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1: a result of -5
        // gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}
