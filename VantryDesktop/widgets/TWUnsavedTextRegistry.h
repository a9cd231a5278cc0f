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
    // that stayed. done runs once, never inside this call.
    static void saveAll(bool mayAsk, std::function<void(bool leave)> done);

    enum class Entry {
        None, // no field of the window was being edited, or its text was left as it was
        Taken, // the field's editing ended: the window's own end of editing has what was typed
        Refused, // the field does not take what it holds; it keeps the text and the focus
    };
    // Ends the entry the window's focused field holds as the focus leaving it would, also when the window
    // is not the active one (where no focus event would come).
    static Entry endEntry(QWidget *window);

    // Guards a form that sends only at its own Save (a course's settings, a session's scoring settings, a
    // quiz's settings): once the instructor changes it (types, or clicks a check box, a radio or a pop-up),
    // quitting while it shows asks first, staying being the answer that changes nothing (first and
    // default); at a signal's end it is logged. Changes are forgotten when the form closes or is hidden
    // (saved or canceled), not when it is minimized.
    static void guardForm(QWidget *window);
    // Whether the guarded form holds changes not saved.
    static bool hasTypedText(const QWidget *window);
};
