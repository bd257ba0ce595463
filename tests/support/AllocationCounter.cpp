/*
 * Replaces the malloc family with versions that raise a per-thread counter, when counting is on
 * for that thread, and then pass the request to glibc's own allocator. ScopedAllocationCount turns
 * counting on for its lifetime and reports how far the counter grew.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// glibc's operator new, JUCE's HeapBlock and every container end up in malloc, so counting
// there sees every heap allocation, whichever way it was asked for.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
thread_local bool countingOnThisThread = false;
// Thread-local, so no other thread's allocations reach it; it is never reset, only compared
// against a saved start.
thread_local std::size_t allocationsOnThisThread = 0;

inline void noteAllocation()
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}

ScopedAllocationCount::ScopedAllocationCount()
    : startCount (allocationsOnThisThread), wasCounting (countingOnThisThread)
{
    countingOnThisThread = true;
}

// Puts back the flag found at construction, so an outer scope keeps counting after a nested one
// ends; the outer count includes the inner one's allocations.
ScopedAllocationCount::~ScopedAllocationCount()
{
    countingOnThisThread = wasCounting;
}

std::size_t ScopedAllocationCount::allocations() const
{
    return allocationsOnThisThread - startCount;
}
