#pragma once
// What the instructor typed and the service does not have yet, as the program ends. Quitting, by any way
// out, first ends the editing in every open window as leaving its field does (whatever window it is: none
// is listed): an entry the field takes goes out through the window's own end of editing, and one it refuses
// is asked about. A form that sends only at its Save says so once (guardForm) and is asked about when it
// holds changes. What lives beyond a window's fields (feedback whose save failed) registers a saver. The
// program then waits, bounded, for what went out to reach the service.

#include <QObject>

class QWidget;

// What quitting asks about a form whose typed text is not saved; %1: the window's title.
inline constexpr char kUnsavedFormMessage[] = "What you typed in \u201c%1\u201d is not saved.";
inline constexpr char kUnsavedFormInformative[]
    = "Quitting now loses it. Stay to save it from the window, or quit without it.";
inline constexpr char kUnsavedFormStayButton[] = "Don't Quit";
inline constexpr char kUnsavedFormQuitButton[] = "Quit Anyway";
// What leaving a window (its close box, Escape, Ctrl+W, Close, Next) asks about an entry its field refuses;
// the message is kUnsavedFormMessage, the reason the field gives leads the second line.
inline constexpr char kRefusedEntryInformative[]
    = "Leaving it now loses it. Stay to mend it, or go on without it.";
inline constexpr char kRefusedEntryStayButton[] = "Keep Editing";
// What the instructor's own act that closes a form with others (ending its session) asks about its changes
// not saved; the message is kUnsavedFormMessage, the buttons those of a refused entry.
inline constexpr char kUnsavedFormLeaveInformative[]
    = "Going on now loses it. Stay to save it from the window, or go on without it.";
inline constexpr char kRefusedEntryLeaveButton[] = "Discard";
// The service's state moved a window's fields to another question while they held points they refused: the
// message names the text (%1), which was not sent.
inline constexpr char kDroppedEntryMessage[] = "The points \u201c%1\u201d were not sent.";
inline constexpr char kDroppedEntryInformative[]
    = "The session's state was read again from the service and the question they were typed for is no longer "
      "the one shown. They were not valid points; type them again for that question.";

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class TWUnsavedTextRegistry {
public:
    // What a window answers when the program is about to end: true, its text is on the service or the
    // instructor let it go; false, the instructor chose to stay (nothing quits).
    using Finish = std::function<void(bool leave)>;
    // Sends what the window holds and calls finish once, when it is done. mayAsk is false at the end a
    // signal asks for: the window sends, waits (the caller bounds the wait), logs what it could not save
    // and never asks.
    using Saver = std::function<void(bool mayAsk, Finish finish)>;

    // Registers owner's saver until owner is destroyed (or removed); a second registration replaces the
    // first.
    static void add(QObject *owner, Saver saver);
    static void remove(QObject *owner);
    static bool isEmpty();

    // Ends the editing of every shown window of the application, then runs each registered saver, each
    // step once the one before has finished; done(true) once every one let go, done(false) at the first
    // that stayed. done runs once, never inside this call. Called without asking while a walk that asks
    // is under way (a signal during a quit's question), it takes over that walk from the step it reached,
    // whose done then never runs.
    static void saveAll(bool mayAsk, std::function<void(bool leave)> done);

    enum class Entry {
        None, // no field of the window was being edited, or its text was left as it was
        Taken, // the field's editing ended: the window's own end of editing has what was typed
        Refused, // the field does not take what it holds; it keeps the text and the focus
    };
    // Ends the entry the window's focused field holds as the focus leaving it would, also when the window
    // is not the active one (where no focus event would come).
    static Entry endEntry(QWidget *window);

    // What leaving the window does with what the instructor typed, as quitting does: the focused field's
    // entry is ended (an entry it takes goes out by the window's own handling), and a text a field refuses
    // (the focused one's, or one left in another field) is asked about. True: the window may go on (nothing
    // refused, or the instructor let it go unsent); false: the instructor keeps editing, the window in
    // front and the field saying why, or the window was destroyed while the question was up (whatever
    // owned it may be gone too: the caller checks before it touches anything).
    static bool mayLeave(QWidget *window);
    // A way the window changes what its fields edit while it stays (another question from its strip, its
    // list, its buttons or keys, a tab, a reload): each is held by mayLeave first, as leaving the window is,
    // so that a refused entry is asked about rather than dropped as the field shows what it edits next. The
    // window registers each with the act that makes it as the instructor makes it, so that every one of them
    // can be walked, one registered later too. The list goes with the window.
    //
    // A window also registers what the service makes it do while the instructor types (a reload of the
    // state it shows), with the act that brings it: nobody asked for it, so it asks nothing and leaves the
    // entry open, as typed, for the instructor to end.
    struct Move {
        QString name;
        std::function<void()> make;
        bool fromService = false;
    };
    static void addMove(QWidget *window, const QString &name, std::function<void()> make);
    static void addServiceMove(QWidget *window, const QString &name, std::function<void()> make);
    static QList<Move> movesOf(const QWidget *window);
    // What the window's fields edit now, as text (the question shown, the rows under the fields, the grades
    // they show), so that a walk of the moves can tell whether one of them changed it. The window that
    // registers moves says it; it goes with the window.
    static void setEdited(QWidget *window, std::function<QString()> edited);
    static QString editedBy(const QWidget *window);
    // A left click at a point of widget, pressed and released there, as a move's act makes it.
    static void click(QWidget *widget, const QPointF &at);
    // The program is about to close the window for its own reasons, where it cannot stay (its session goes):
    // the focused field's entry is ended, so that an entry it takes goes out by the window's own handling
    // while that still reaches the session; a text a field refuses cannot be kept, and is logged as dropped,
    // never sent. Nothing is asked. True when a refused text was dropped.
    static bool takeEntries(QWidget *window);
    // As takeEntries, for a move the window makes while it stays (move names it for the log): the refused
    // texts dropped, for the caller to tell the instructor.
    static QStringList takeEntriesFor(QWidget *window, const QString &move);
    // What the instructor's own act that closes the window along with others (ending its session) asks
    // first, as leaving the window asks: an entry its focused field takes goes out, a refused one is asked
    // about; a guarded form's changes not saved are asked about too. True: the window may close; false: the
    // instructor stays, the window in front, or the window went during the question (the caller checks
    // that what it touches still exists).
    static bool mayClose(QWidget *window);
    // Makes every way out of every window of the application go through mayLeave: its close box, and
    // whatever closes it at the instructor's wish (Escape, Ctrl+W, its Close button). Guarded forms are
    // left out (closing one is its Cancel). The program installs it as it starts, for as long as owner lives;
    // once at a time.
    static void installWindowExits(QObject *owner);
    // The program is ending past every question (answered, or a signal's end): closes ask nothing more.
    static void setProgramEnding(bool ending);
    // The program closes its own windows (a session's end, the dashboard going): nothing is asked, as
    // nobody is there to keep editing. What the instructor typed is taken first (takeEntries).
    class ProgramCloses {
    public:
        ProgramCloses();
        ~ProgramCloses();
        ProgramCloses(const ProgramCloses &) = delete;
        ProgramCloses &operator=(const ProgramCloses &) = delete;
    };

    // Guards a form that sends only at its own Save (a course's settings, a session's scoring settings, a
    // quiz's settings): once the instructor changes it (types, steps a spin box, or clicks a check box, a
    // radio or a pop-up), quitting while it shows asks first, staying being the answer that changes nothing
    // (first and default); at a signal's end it is logged. Changes are forgotten when the form closes or is
    // hidden (saved or canceled), not when it is minimized.
    static void guardForm(QWidget *window);
    // Whether the guarded form holds changes not saved.
    static bool hasTypedText(const QWidget *window);
    // Whether the window is a form guarded with guardForm.
    static bool isGuardedForm(const QWidget *window);
};
