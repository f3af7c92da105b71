#pragma once

// Linked into the test programs and the archive fuzzer in place of the
// unpacker's own StartWorkerThread: while Count threads started through it
// are running, any further one fails to start as a thread that the system
// cannot make does. An extraction ends its threads before it returns, so each
// one after this call starts at most Count. ~0u (the default) lets all start.
void SetStartableWorkerThreads(unsigned Count);
