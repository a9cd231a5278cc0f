#include "core/JanssonArena.h"

#include <jansson.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

class Arena {
public:
    ~Arena()
    {
        release(0);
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

    // Keeps the first chunk for the next scope, and of the others as much as both this document and
    // the one before needed: a thread that reads one large document after another reuses the same
    // memory (malloc hands blocks this large back to the system, and every page of the next document
    // was faulted in afresh, which cost more than the parse itself), while a single large document,
    // or the first smaller one after it, leaves no more behind than a small one. Never more than
    // kMostKept is kept, whatever the documents.
    void reset()
    {
        std::size_t needed = 0;
        for (Chunk *chunk = m_current; chunk && chunk != m_kept; chunk = chunk->previous)
            needed += chunk->capacity();
        release(std::min({ needed, m_lastNeeded, kMostKept }));
        m_lastNeeded = needed;
    }

    std::size_t retainedBytes() const
    {
        std::size_t bytes = m_kept ? m_kept->capacity() : 0;
        for (Chunk *chunk = m_spare; chunk; chunk = chunk->previous)
            bytes += chunk->capacity();
        return bytes;
    }

private:
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);
    static constexpr std::size_t kFirstChunk = 64 * 1024;
    static constexpr std::size_t kLargestChunk = 4 * 1024 * 1024;
    static constexpr std::size_t kMostKept = 32 * 1024 * 1024;

    struct alignas(std::max_align_t) Chunk {
        Chunk *previous;
        char *end;
        char *bytes() { return reinterpret_cast<char *>(this + 1); }
        std::size_t capacity() { return std::size_t(end - bytes()); }
    };

    bool grow(std::size_t size)
    {
        if (!m_current && m_kept && m_kept->capacity() >= size) {
            m_current = m_kept;
            m_next = m_kept->bytes();
            return true;
        }
        Chunk *chunk = takeSpare(size);
        if (!chunk) {
            // Chunks double as a document grows, so a large one takes few of them.
            std::size_t capacity = m_current ? m_current->capacity() * 2 : kFirstChunk;
            if (capacity > kLargestChunk)
                capacity = kLargestChunk;
            if (capacity < size)
                capacity = size;
            chunk = static_cast<Chunk *>(std::malloc(sizeof(Chunk) + capacity));
            if (!chunk)
                return false;
            chunk->end = chunk->bytes() + capacity;
        }
        chunk->previous = m_current;
        if (!m_kept)
            m_kept = chunk;
        m_current = chunk;
        m_next = chunk->bytes();
        return true;
    }

    // The first kept chunk that holds `size`; they are kept in the order the last document took them.
    Chunk *takeSpare(std::size_t size)
    {
        for (Chunk **link = &m_spare; *link; link = &(*link)->previous) {
            Chunk *chunk = *link;
            if (chunk->capacity() >= size) {
                *link = chunk->previous;
                return chunk;
            }
        }
        return nullptr;
    }

    // Ends the scope's use of its chunks: the first one stays, and of the others those the document
    // took first, up to `spareBytes`, are kept for the next one.
    void release(std::size_t spareBytes)
    {
        // Spares the scope did not take go.
        freeChain(m_spare);
        // The chain runs from the last chunk taken back to the first; turned round, the earliest come first.
        Chunk *earliest = nullptr;
        for (Chunk *chunk = m_current; chunk && chunk != m_kept;) {
            Chunk *previous = chunk->previous;
            chunk->previous = earliest;
            earliest = chunk;
            chunk = previous;
        }
        Chunk **tail = &m_spare;
        std::size_t kept = 0;
        while (earliest && kept + earliest->capacity() <= spareBytes) {
            kept += earliest->capacity();
            *tail = earliest;
            tail = &earliest->previous;
            earliest = earliest->previous;
        }
        *tail = nullptr;
        freeChain(earliest);
        m_current = nullptr;
        m_next = nullptr;
    }

    static void freeChain(Chunk *chunk)
    {
        while (chunk) {
            Chunk *previous = chunk->previous;
            std::free(chunk);
            chunk = previous;
        }
    }

    Chunk *m_kept = nullptr; // the first chunk, reused by every scope
    Chunk *m_current = nullptr;
    char *m_next = nullptr;
    Chunk *m_spare = nullptr; // further chunks kept for the next scope, in the order they were taken
    std::size_t m_lastNeeded = 0; // bytes the last scope took beyond the first chunk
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
