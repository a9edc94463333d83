#pragma once
// A small pool of std::threads that runs the chunks of one job, for the
// kernels that split a call across cores.
//
// A job is cut into chunks by its data (an image, an orientation plane, a
// block of positions), never by the thread count: each chunk writes only its
// own outputs, or partial results that the calling thread combines in chunk
// order afterwards, so every written bit is the same for any thread count.
// Which thread runs which chunk is left to the moment (a shared counter), so
// chunks of uneven cost spread by themselves.
//
// Rules the chunk bodies keep: they never call the host (no allocation, no
// error, no printing; the host's functions are not thread-safe), so all
// scratch memory is allocated on the calling thread before the job; they use
// the worker index only to pick per-worker scratch whose contents cannot
// change a result (a buffer rewritten by each chunk, integer counts). A body
// that throws has its exception caught on its own thread; the other chunks
// still run, and the calling thread rethrows the exception of the lowest
// chunk that threw after the whole job is done.
//
// The workers start on the first job that needs them and then sleep between
// jobs. stopWorkerPool() joins them all; the host binding registers it to run
// when the host unloads the plug-in (clear mex, exit), and the next job starts
// them afresh. A process that never unloads the plug-in joins them at exit.
#include <cstdint>

#include "core/call_settings.h"

// Below this much work (about one operation on one value per unit) a job
// runs on the calling thread: waking the workers would cost more than it
// saves.
constexpr int64_t kParallelWorkThreshold = int64_t(1) << 18;

// The threads a job of chunkCount chunks and `work` units runs on: 1 below the
// threshold or inside a chunk body, else the call's thread count, at most one
// per chunk.
int32_t threadsForJob(int64_t chunkCount, int64_t work);

// True on a thread that is running a chunk body. The pool runs one job at a
// time, so a job started there (a kernel called from a chunk of a job that
// runs whole kernels) runs all its chunks on that thread alone.
bool insideJob();

// Data of fewer bytes than this, just written by the calling thread, is held
// by its core's caches, and a job that only streams over it once gains
// nothing from other cores: such a kernel (equalize) asks inCallersCache()
// and stays on the calling thread.
constexpr int64_t kCachedBytes = int64_t(16) << 20;
bool inCallersCache(int64_t bytes);

// For tests only: the threshold threadsForJob uses and the byte limit of
// inCallersCache (0 splits every job of two chunks or more);
// resetParallelWorkThreshold() restores both defaults.
void setParallelWorkThreshold(int64_t work);
void resetParallelWorkThreshold();

typedef void (*ChunkBody)(void* context, int64_t chunk, int32_t worker);

// Runs body(context, c, w) once for every chunk c in 0 .. chunkCount - 1 on
// `threads` threads (clamped to 1 .. min(kMaxThreads, chunkCount)): the
// calling thread is worker 0, the pool's workers 1 .. threads - 1. Returns
// when every chunk is done. Should a worker fail to start, the job runs on
// the threads that did. Inside a chunk body (insideJob()) every chunk runs
// on the calling thread, whatever `threads` says.
void runChunks(int32_t threads, int64_t chunkCount, ChunkBody body, void* context);

// The same with a callable f(chunk, worker), called by reference.
template <class F>
void runChunks(int32_t threads, int64_t chunkCount, F& f) {
    runChunks(threads, chunkCount,
              [](void* context, int64_t chunk, int32_t worker) { (*static_cast<F*>(context))(chunk, worker); }, &f);
}

// runChunks on threadsForJob(chunkCount, work) threads.
template <class F>
void parallelChunks(int64_t chunkCount, int64_t work, F& f) {
    runChunks(threadsForJob(chunkCount, work), chunkCount, f);
}

// Joins every worker thread. Safe to call at any time between jobs, and again.
void stopWorkerPool();

// Worker threads now running (the calling thread not counted).
int32_t workerPoolSize();
