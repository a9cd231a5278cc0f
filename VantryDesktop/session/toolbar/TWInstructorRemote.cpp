/*
 * Turns the key codes of the instructor's remote into notifications or synthetic key presses. A
 * code is queued to the main thread, passes the gate if one is set, and is then matched to its
 * command. The gate, its owner and the chosen question type are globals without a lock, so
 * whatever touches them has to run on the main thread; callback() only queues.
 */
#include "session/toolbar/TWInstructorRemote.h"

#include "session/SessionLog.h"
#include "session/poll/TWPollView.h"
#include "session/poll/TWPollViewModel.h"
#include "session/toolbar/TWMasterToolbarView.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"

#include "dispatch/MainQueue.h"
#include "keys/SyntheticKeys.h"
#include "notifications/NotificationCenter.h"

#include <array>

namespace {

constexpr std::array<const char *, 4> kQuestionTypeNames { "Multiple Choice", "Short Answer", "Numeric",
    "Target" };
constexpr int kQuestionTypeCount = int(kQuestionTypeNames.size());

// Main thread only.
int g_questionTypeIndex = 0;
const void *g_gateOwner = nullptr;
std::function<bool(int)> g_gate;

void post(const char *name, const QVariantMap &userInfo = {})
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr, userInfo);
}

void chooseQuestionType(int step)
{
    // Adding the count before the remainder keeps the index from going negative: from 0 a step of
    // -1 gives (0 - 1 + 4) % 4 = 3, and from 3 a step of 1 gives 0.
    g_questionTypeIndex = (g_questionTypeIndex + step + kQuestionTypeCount) % kQuestionTypeCount;
    post(kOpenPollingWindowNotification);
    post(kOnPollQuestionTypeButtonNotification,
        { { QString::fromLatin1(kQuestionTypeKey),
            TWInstructorRemote::questionTypeName(g_questionTypeIndex) } });
}

} // namespace

void TWInstructorRemote::callback(int keyCode)
{
    MainQueue::async([keyCode] { handleKeyCode(keyCode); });
}

void TWInstructorRemote::handleKeyCode(int keyCode)
{
    // With no gate set, each key is accepted. The gate is asked once per key, because it may act
    // on the key before refusing it.
    if (g_gate && !g_gate(keyCode)) {
        qCInfo(lcKeloSession, "Instructor remote key %d ignored: the session takes no command now", keyCode);
        return;
    }
    qCDebug(lcKeloSession, "Instructor remote key %d", keyCode);
    switch (keyCode) {
    case kRemoteKeyA:
        post(kDismissQuestionTypePopUpMenuNotification);
        post(kOpenPollingWindowNotification);
        post(kOnPollingToggleNotification);
        break;
    case kRemoteKeyD:
        post(kHighLightLeftNotification);
        break;
    case kRemoteKeyC:
        post(kHighLightRightNotification);
        break;
    case kRemoteKeyB:
        post(kToggleResultsWindowWasPressedNotification);
        break;
    case kRemoteKeyE:
        post(kSelectAnswerNotification);
        break;
    case kRemoteKeyLeftArrow:
    case kRemoteKeyRightArrow:
        SyntheticKeys::current().postKeyPress(keyCode);
        break;
    case kRemoteKeyDownArrow:
        chooseQuestionType(1);
        break;
    case kRemoteKeyUpArrow:
        chooseQuestionType(-1);
        break;
    default:
        break;
    }
}

void TWInstructorRemote::setGate(const void *owner, std::function<bool(int)> accepts)
{
    // A second call replaces owner and gate together, so the earlier owner's clearGate() no longer
    // matches.
    g_gateOwner = owner;
    g_gate = std::move(accepts);
}

void TWInstructorRemote::clearGate(const void *owner)
{
    // The owner is only compared, never dereferenced.
    if (g_gateOwner != owner)
        return;
    g_gateOwner = nullptr;
    g_gate = nullptr;
}

int TWInstructorRemote::questionTypeIndex()
{
    return g_questionTypeIndex;
}

QString TWInstructorRemote::questionTypeName(int index)
{
    // An index outside 0 to 3 gives a null string.
    return index >= 0 && index < kQuestionTypeCount ? QString::fromLatin1(kQuestionTypeNames[size_t(index)])
                                                    : QString();
}

void TWInstructorRemote::resetQuestionTypeIndex()
{
    g_questionTypeIndex = 0;
}
