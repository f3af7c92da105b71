/*
 * Creates the thread; a std::system_error from std::thread becomes an empty optional.
 */
#include "WorkerThreads.h"

#include <system_error>

std::optional<std::thread> StartWorkerThread(std::function<void()> Body) {
  try {
    return std::thread(std::move(Body));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}
