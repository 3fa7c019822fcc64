/*
 * Runs independent index-based tasks across threads, with one thread count setting for the whole
 * process. workerThreads is atomic and is read again on every call. The calling thread does work
 * too, so a call starts one thread fewer than it uses. Indices are handed out from an atomic
 * counter. After the first exception, threads stop claiming new items, and that exception is
 * rethrown once every thread has been joined.
 */
#include "ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace varnholm::media
{
namespace
{

std::atomic<int> workerThreads{0};

}  // namespace

void SetWorkerThreads(int count)
{
    // Negative counts are clamped to 0, which means one thread per hardware thread.
    workerThreads = std::max(0, count);
}

int WorkerThreads()
{
    const int configured = workerThreads;
    if (configured > 0)
        return configured;
    // hardware_concurrency may report 0, so at least one thread is used.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void ParallelFor(size_t count, const std::function<void(size_t)>& body)
{
    // Never more threads than items. With zero or one item, or one thread, the items run inline
    // and an exception leaves directly.
    const size_t threads = std::min<size_t>(size_t(WorkerThreads()), count);
    if (threads <= 1)
    {
        for (size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        for (;;)
        {
            const size_t i = next.fetch_add(1);
            // The counter may run past count. Each thread returns at its first index beyond the
            // end, and also at its first claim after a failure. Items already running still
            // finish.
            if (i >= count || failed)
                return;
            try
            {
                body(i);
            }
            catch (...)
            {
                const std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The calling thread works as one of the threads while the started threads run.
    work();
    for (std::thread& thread : pool)
        thread.join();
    // The exception is rethrown only after the join, so no thread still uses body or the locals
    // captured by reference.
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace varnholm::media
