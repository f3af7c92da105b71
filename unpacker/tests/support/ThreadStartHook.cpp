/*
 * Test StartWorkerThread: counts running threads and gives none once SetStartableWorkerThreads's
 * limit is reached.
 */
#include "ThreadStartHook.h"

#include <atomic>

#include "WorkerThreads.h"

namespace {
std::atomic<unsigned> g_Startable{~0u};
std::atomic<unsigned> g_Running{0};
}  // namespace

void SetStartableWorkerThreads(unsigned Count) { g_Startable = Count; }

std::optional<std::thread> StartWorkerThread(std::function<void()> Body) {
  // Taking the slot before the check keeps concurrent callers from both passing the limit.
  if (g_Running.fetch_add(1) >= g_Startable.load()) {
    --g_Running;
    return std::nullopt;
  }
  return std::thread([body = std::move(Body)] {
    body();
    --g_Running;
  });
}
