/*
 * once.h --
 *
 *	Once-per-process work that is safe when two threads load the library
 *	at the same moment: the first caller does the work under a mutex, a
 *	caller that comes meanwhile waits for it, and every later caller sees
 *	all that the work wrote (the flag is read with acquire order, so the
 *	common path is one load).
 */

#ifndef MORVANE_ONCE_H
#define MORVANE_ONCE_H

#include <tcl.h>

#include <atomic>

namespace morvane {

class Once {
public:
    constexpr Once() = default;
    Once(const Once &) = delete;
    Once &operator=(const Once &) = delete;

    /* Runs work unless it has run; the work must not run this again. */
    template <typename Work>
    void Run(Work work)
    {
	if (done.load(std::memory_order_acquire)) {
	    return;
	}
	Tcl_MutexLock(&mutex);
	if (!done.load(std::memory_order_relaxed)) {
	    work();
	    done.store(1, std::memory_order_release);
	}
	Tcl_MutexUnlock(&mutex);
    }

    bool Done() const { return done.load(std::memory_order_acquire) != 0; }

private:
    std::atomic<int> done{0};
    Tcl_Mutex mutex = nullptr;
};

/*
 * Shared words that one thread writes (under a lock) while others read
 * without one: plain fields of the public records, read and written
 * through the compiler's atomic built-ins so that the readers never see
 * a half-made record. On the common processors these are plain moves.
 */
template <typename T>
inline T
LoadShared(const T *wordPtr)
{
    return __atomic_load_n(wordPtr, __ATOMIC_ACQUIRE);
}

template <typename T>
inline void
StoreShared(T *wordPtr, T value)
{
    __atomic_store_n(wordPtr, value, __ATOMIC_RELEASE);
}

} // namespace morvane

#endif /* MORVANE_ONCE_H */
