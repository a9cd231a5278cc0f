#pragma once
// The instructor's clicker remote: the gateway hands its key codes (the desktop's virtual key codes) to
// callback() on the station's thread; each is handled on the main queue, in the order they came, as the
// toolbar's commands: A starts or stops the question (opening the poll window), B shows or hides the
// results, C and D move the answer highlight (or turn the slides), E marks the highlighted answer, up and
// down choose the next question's type, and the left and right arrows are posted to the application in
// front so that its presentation turns a slide.
//
// The notifications go out with no sender: the remote belongs to no session, and the running session's
// toolbar takes them from anyone.

#include <QString>

#include <functional>

inline constexpr char kHighLightLeftNotification[] = "highLightLeft";
inline constexpr char kHighLightRightNotification[] = "highLightRight";
inline constexpr char kSelectAnswerNotification[] = "selectAnswer";

// The remote's key codes.
inline constexpr int kRemoteKeyA = 0;
inline constexpr int kRemoteKeyB = 11;
inline constexpr int kRemoteKeyC = 8;
inline constexpr int kRemoteKeyD = 2;
inline constexpr int kRemoteKeyE = 14;
inline constexpr int kRemoteKeyLeftArrow = 123;
inline constexpr int kRemoteKeyRightArrow = 124;
inline constexpr int kRemoteKeyDownArrow = 125;
inline constexpr int kRemoteKeyUpArrow = 126;

class TWInstructorRemote {
public:
    // The gateway's instructor-key callback: queues the code for the main thread and returns at once.
    static void callback(int keyCode);
    // What one key does, on the main thread: nothing while the running session's gate says no (an alert
    // up, the end request running, a reconnect), as its toolbar would not take the same click then.
    static void handleKeyCode(int keyCode);
    // The running session's gate, set by its toolbar for its life (owner: the toolbar); clearGate with
    // the same owner takes it away again, and a later session's gate is left alone. It is given the key,
    // and may act on a key itself and say no (the Stop of a question during an outage).
    static void setGate(const void *owner, std::function<bool(int keyCode)> accepts);
    static void clearGate(const void *owner);

    // The question type the up and down keys last chose (0 "Multiple Choice" to 3 "Target"). One index
    // for the whole process: a second session goes on from where the first left it.
    static int questionTypeIndex();
    static QString questionTypeName(int index);
    // Back to "Multiple Choice", as at the process's start (for tests).
    static void resetQuestionTypeIndex();
};
