#pragma once
// The windows that hold text the instructor typed and the service does not have yet (feedback being
// typed, or whose save failed; a form not yet saved). Quitting, by any way out, asks each of them first:
// it sends what it holds and, where that cannot be done, asks the instructor as its own close does. A
// window registers for as long as it lives; nothing else needs to know it.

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

    // Runs each registered window's saver in turn, each once the one before has finished; done(true) once
    // every one let go, done(false) at the first that stayed. done runs once, never inside this call.
    static void saveAll(bool mayAsk, std::function<void(bool leave)> done);

    // Guards a form that sends only at its own Save (a course's settings, a session's scoring settings, a
    // quiz's settings): once the instructor types in it, quitting while it shows asks first, staying being
    // the answer that changes nothing (first and default); at a signal's end it is logged. Typing is
    // forgotten when the form hides (saved or canceled).
    static void guardForm(QWidget *window);
    // Whether the guarded form holds typed text not saved.
    static bool hasTypedText(const QWidget *window);
};
