#pragma once

#include <functional>
#include <optional>
#include <thread>

// Starts a thread that runs Body; nothing when the system cannot make one.
// Kept in a file of its own so that a test program can link its own
// definition in place of this one, to reach the case of threads that fail to
// start.
std::optional<std::thread> StartWorkerThread(std::function<void()> Body);
