#pragma once
// The process-wide current instance of a platform seam: the real one unless a test put its own in place.

template <typename Interface> class CurrentInstance {
public:
    // Interface::realInstance() gives the real one, made on first use.
    static Interface &current()
    {
        return s_replacement != nullptr ? *s_replacement : Interface::realInstance();
    }
    // Not owned; null brings back the real one.
    static void setCurrent(Interface *instance) { s_replacement = instance; }
    static Interface *replacement() { return s_replacement; }

private:
    static inline Interface *s_replacement = nullptr;
};

// Puts instance in place of Interface's current one for its own lifetime.
template <typename Interface> class ScopedCurrent {
public:
    explicit ScopedCurrent(Interface *instance)
        : m_previous(Interface::replacement())
    {
        Interface::setCurrent(instance);
    }
    ~ScopedCurrent() { Interface::setCurrent(m_previous); }
    ScopedCurrent(const ScopedCurrent &) = delete;
    ScopedCurrent &operator=(const ScopedCurrent &) = delete;

private:
    Interface *m_previous;
};
