// Loads the module named by its first argument, has the loader put the module's thread storage 16
// bytes into a page, says where it lies ("page offset N") and returns from main, so that a sanitizer
// build runs its leak check at exit. It exits with 0 when that check ran through, 2 when the module
// could not be used.
//
// 16 bytes into a page is where an older C library put its own header before such a block. This
// toolchain's leak check took what lies there (malloc's header of the block) for that header and
// scanned the "range" it named: the checker crashed ("Tracer caught signal 11") and a run that leaked
// nothing failed. Whether a block landed there depended on the order of earlier allocations, so it
// happened now and then.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {
// Kept, so that nothing taken below is a leak.
std::array<void *, 100000> g_taken;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    void *module = dlopen(argv[1], RTLD_NOW);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto *storage = reinterpret_cast<long *(*)()>(dlsym(module, "keloThreadStorage"));
    if (storage == nullptr)
        return 2;
    // Blocks of the size the loader asks for come one after another from one run of memory: take them
    // until the next one would start 16 bytes into a page, which the loader then gets.
    std::uintptr_t previous = 0;
    for (void *&taken : g_taken) {
        taken = std::malloc(sizeof(long));
        const auto at = reinterpret_cast<std::uintptr_t>(taken);
        const std::uintptr_t step = previous != 0 ? at - previous : 0;
        previous = at;
        if (step != 0 && (at + step) % 4096 == 16)
            break;
    }
    long *block = storage();
    *block = 1;
    std::printf(
        "page offset %lu\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(block) % 4096));
    std::fflush(stdout);
    return 0;
}
