#include "core/JanssonArena.h"

#include <jansson.h>

#include <cstdint>
#include <cstdlib>

namespace {

class Arena {
public:
    ~Arena()
    {
        release(nullptr);
        std::free(m_kept);
    }

    void *allocate(std::size_t size)
    {
        size = (size + kAlignment - 1) & ~(kAlignment - 1);
        // Jansson takes a null result as running out of memory and fails the parse.
        if ((!m_current || std::size_t(m_current->end - m_next) < size) && !grow(size))
            return nullptr;
        void *block = m_next;
        m_next += size;
        return block;
    }

    // Gives back every chunk but the first, which is kept for the next scope.
    void reset() { release(m_kept); }

    std::size_t retainedBytes() const { return m_kept ? std::size_t(m_kept->end - m_kept->bytes()) : 0; }

private:
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);
    static constexpr std::size_t kFirstChunk = 64 * 1024;
    static constexpr std::size_t kLargestChunk = 4 * 1024 * 1024;

    struct alignas(std::max_align_t) Chunk {
        Chunk *previous;
        char *end;
        char *bytes() { return reinterpret_cast<char *>(this + 1); }
    };

    bool grow(std::size_t size)
    {
        if (!m_current && m_kept && std::size_t(m_kept->end - m_kept->bytes()) >= size) {
            m_current = m_kept;
            m_next = m_kept->bytes();
            return true;
        }
        // Chunks double as a document grows, so a large one takes few of them.
        std::size_t capacity = m_current ? std::size_t(m_current->end - m_current->bytes()) * 2 : kFirstChunk;
        if (capacity > kLargestChunk)
            capacity = kLargestChunk;
        if (capacity < size)
            capacity = size;
        auto *chunk = static_cast<Chunk *>(std::malloc(sizeof(Chunk) + capacity));
        if (!chunk)
            return false;
        chunk->previous = m_current;
        chunk->end = chunk->bytes() + capacity;
        if (!m_kept)
            m_kept = chunk;
        m_current = chunk;
        m_next = chunk->bytes();
        return true;
    }

    void release(Chunk *keep)
    {
        for (Chunk *chunk = m_current; chunk && chunk != keep;) {
            Chunk *previous = chunk->previous;
            if (chunk != m_kept)
                std::free(chunk);
            chunk = previous;
        }
        if (!keep && m_kept) {
            std::free(m_kept);
            m_kept = nullptr;
        }
        m_current = nullptr;
        m_next = nullptr;
    }

    Chunk *m_kept = nullptr; // the first chunk, reused by every scope
    Chunk *m_current = nullptr;
    char *m_next = nullptr;
};

thread_local Arena t_arena;
// Apart from the arena: a plain flag is read without the guarded access that the arena's
// destructor puts on every use of it, and every Jansson allocation in the program reads it.
thread_local bool t_active = false;

// Out of line, so the test in arenaMalloc stays a few instructions and a jump to malloc.
[[gnu::noinline]] void *allocateInArena(std::size_t size)
{
    return t_arena.allocate(size);
}

void *arenaMalloc(std::size_t size)
{
    return t_active ? allocateInArena(size) : std::malloc(size);
}

void arenaFree(void *block)
{
    // Inside a scope Jansson only frees what it allocated in that scope, which goes with the arena.
    if (!t_active)
        std::free(block);
}

// Installed before main, while the program has a single thread: Jansson reads its allocation
// functions without a lock, so they must not change once other threads may be parsing.
const bool g_installed = [] {
    json_set_alloc_funcs(arenaMalloc, arenaFree);
    return true;
}();

} // namespace

JanssonArenaScope::JanssonArenaScope()
    : m_outermost(!t_active)
{
    (void)g_installed;
    t_active = true;
}

JanssonArenaScope::~JanssonArenaScope()
{
    if (!m_outermost)
        return;
    t_active = false;
    t_arena.reset();
}

std::size_t JanssonArenaScope::retainedBytes()
{
    return t_arena.retainedBytes();
}
