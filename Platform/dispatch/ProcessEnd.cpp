#include "dispatch/ProcessEnd.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct KeloProcessEndSteps {
    std::mutex mutex;
    std::vector<std::pair<ProcessEnd::Phase, std::function<void()>>> steps;
    bool begun = false;
};

// The one list of the process, whatever number of copies of this library it carries: the loader binds
// every copy's uses of a data symbol to one definition (where a library's calls to its own functions stay
// bound within it). Set while the libraries load, one at a time; never destroyed, for steps may be added
// from static initialisers in any order and the end may come as the process's globals go.
extern "C" KeloProcessEndSteps *kelo_process_end_steps;
KeloProcessEndSteps *kelo_process_end_steps = nullptr;

namespace {

KeloProcessEndSteps &steps()
{
    if (kelo_process_end_steps == nullptr)
        kelo_process_end_steps = new KeloProcessEndSteps;
    return *kelo_process_end_steps;
}

// Made as this copy loads, before any thread of the program can ask for it.
[[maybe_unused]] const KeloProcessEndSteps &g_madeAtLoad = steps();

} // namespace

void ProcessEnd::addStep(Phase phase, std::function<void()> step)
{
    {
        std::lock_guard lock(steps().mutex);
        if (!steps().begun) {
            steps().steps.emplace_back(phase, std::move(step));
            return;
        }
    }
    step();
}

void ProcessEnd::run()
{
    std::vector<std::pair<Phase, std::function<void()>>> registered;
    {
        std::lock_guard lock(steps().mutex);
        if (steps().begun)
            return;
        steps().begun = true;
        registered.swap(steps().steps);
    }
    for (const Phase phase : { Phase::Connections, Phase::WorkQueues, Phase::MainQueue }) {
        for (const auto &[stepPhase, step] : registered) {
            if (stepPhase == phase)
                step();
        }
    }
}

bool ProcessEnd::hasBegun()
{
    std::lock_guard lock(steps().mutex);
    return steps().begun;
}

namespace {

// Asks done() every millisecond until it says so or the bound passes; true when it did. The threads waited
// for here end on their own and tell no one in a way the waiter can block on.
template <typename Done> bool pollUntil(std::chrono::milliseconds bound, Done done)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A thread's name as the system keeps it ("comm"), empty when it is gone or cannot be read.
std::string nameIn(const std::string &path)
{
    std::ifstream file(path);
    std::string name;
    std::getline(file, name);
    return name;
}

} // namespace

int ProcessEnd::namedThreadCount()
{
    const std::string processName = nameIn("/proc/self/comm");
    DIR *tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr || processName.empty()) {
        if (tasks != nullptr)
            ::closedir(tasks);
        return -1;
    }
    const std::string self = std::to_string(::gettid());
    int count = 0;
    while (const dirent *entry = ::readdir(tasks)) {
        const std::string tid = entry->d_name;
        if (tid == "." || tid == ".." || tid == self)
            continue;
        const std::string name = nameIn("/proc/self/task/" + tid + "/comm");
        if (!name.empty() && name != processName)
            ++count;
    }
    ::closedir(tasks);
    return count;
}

bool ProcessEnd::awaitNamedThreadsGone(std::chrono::milliseconds bound)
{
    int left = -1;
    // Where the system cannot tell (-1), there is nothing to wait for.
    pollUntil(bound, [&left] {
        left = namedThreadCount();
        return left <= 0;
    });
    return left == 0;
}

bool ProcessEnd::awaitThreadGone(long systemId, std::chrono::milliseconds bound)
{
    const std::string task = "/proc/self/task/" + std::to_string(systemId);
    // The system reaps a detached thread as it ends, and its entry goes with it.
    return pollUntil(bound, [&task] { return ::access(task.c_str(), F_OK) != 0; });
}
