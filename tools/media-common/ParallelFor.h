#pragma once

#include <cstddef>
#include <functional>

namespace varnholm::media
{

// Worker threads ParallelFor uses; 0 (the default) means one per hardware thread.
void SetWorkerThreads(int count);
int WorkerThreads();

// Runs body(i) for every i in [0, count), spread over the worker threads. Items are handed out
// one at a time, so each must depend only on its index (and on data no item writes) for the
// result to be the same for any thread count. The first exception an item throws is rethrown
// here after every thread has stopped.
void ParallelFor(size_t count, const std::function<void(size_t)>& body);

}  // namespace varnholm::media
