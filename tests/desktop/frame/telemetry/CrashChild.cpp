// A program that arms the application's crash handler and then dies of the fatal signal its first
// argument names ("SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT"). It exits with 2 when arming
// failed and with 3 when it outlived its crash.
#include "dispatch/ProcessEnd.h"
#include "frame/telemetry/TWCrashReporter.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

namespace {

// Through a volatile pointer, so the compiler keeps the write and does not fold it into a trap.
int *volatile s_nowhere = nullptr;

// The undefined-behaviour sanitizer would stop the program at this write before the signal; the
// point here is the signal.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void writeThroughNull()
{
    *s_nowhere = 1;
}

} // namespace

// In a sanitizer build the sanitizers' own handlers would take these signals first; this program
// is about the application's handler.
extern "C" const char *__asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0";
}
extern "C" const char *__ubsan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0";
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const rlimit noCore = { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
    if (!TWCrashReporter::arm()) {
        ProcessEnd::run();
        return 2;
    }
    const char *how = argc > 1 ? argv[1] : "SIGSEGV";
    if (std::strcmp(how, "SIGSEGV") == 0)
        writeThroughNull();
    else if (std::strcmp(how, "SIGABRT") == 0)
        std::abort();
    else if (std::strcmp(how, "SIGILL") == 0)
        __builtin_trap();
    else if (std::strcmp(how, "SIGBUS") == 0)
        std::raise(SIGBUS);
    else if (std::strcmp(how, "SIGFPE") == 0)
        std::raise(SIGFPE);
    ProcessEnd::run();
    return 3;
}
