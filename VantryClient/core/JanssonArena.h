#pragma once
// Lends Jansson a per-thread arena while a text is parsed and read, so the parser's many small
// allocations cost a pointer bump and its tree is dropped in one go instead of node by node.

#include <cstddef>

// While one is alive on a thread, every Jansson allocation made on that thread comes from the
// thread's arena and Jansson's frees of it do nothing; the arena is emptied when the outermost
// scope ends. So a tree parsed inside a scope must be read (or converted) inside it and never be
// kept, nor released with json_decref, past it. Allocations on other threads, and on this thread
// outside any scope, go to malloc and free as before.
class JanssonArenaScope {
public:
    JanssonArenaScope();
    ~JanssonArenaScope();
    JanssonArenaScope(const JanssonArenaScope &) = delete;
    JanssonArenaScope &operator=(const JanssonArenaScope &) = delete;

    // Bytes the calling thread's arena holds between scopes: its first chunk, and beyond it no more
    // than both of the last two documents needed.
    static std::size_t retainedBytes();

private:
    bool m_outermost;
};
