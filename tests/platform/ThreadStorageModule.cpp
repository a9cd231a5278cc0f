// A module with storage of its own for each thread. Loaded at run time, its storage is the kind the
// loader hands out on first use, from malloc: the kind the desktop's plugins have.
extern "C" __attribute__((visibility("default"))) long *keloThreadStorage()
{
    static thread_local long storage = 0;
    return &storage;
}
