#include "core/worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace {

// Spins of a worker waiting for the next job, and of the calling thread
// waiting for the last chunks, before they sleep (some hundreds of
// microseconds): back-to-back jobs (three per pass of joint_pursuit, where a
// worker that finished its chunks early waits for the others) then start
// without a wake-up through the kernel, which costs a millisecond or more
// on a loaded machine.
constexpr int kSpins = 16000;

// Set while this thread runs a chunk body (see insideJob()).
thread_local bool runningChunk = false;

// Marks the thread as inside a chunk body for its lifetime, then restores
// what it was (a job run serially inside a chunk nests).
class ChunkScope {
public:
    ChunkScope() : previous_(runningChunk) { runningChunk = true; }
    ~ChunkScope() { runningChunk = previous_; }
    ChunkScope(const ChunkScope&) = delete;
    ChunkScope& operator=(const ChunkScope&) = delete;

private:
    bool previous_;
};

// Every chunk in order on the calling thread; the exception of the first one
// that threw comes out at the end, as from a job on several threads.
void runSerially(int64_t chunkCount, ChunkBody body, void* context) {
    ChunkScope scope;
    std::exception_ptr error;
    for (int64_t chunk = 0; chunk < chunkCount; ++chunk) {
        try {
            body(context, chunk, 0);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);
}

inline void relax() {
#if defined(__x86_64__) || defined(_M_X64)
    _mm_pause();
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
    __asm__ __volatile__("yield");
#endif
}

// The chunk counter holds the job's number (low 24 bits) above the next
// chunk's index (40 bits), so that a worker that wakes late, after its job is
// over, cannot take a chunk of the next one: it claims a chunk only while the
// counter still names its job. The calling thread waits for the chunks to be
// done, never for the workers, so a worker the system has not scheduled yet
// delays nothing.
constexpr int kIndexBits = 40;
constexpr uint64_t kIndexMask = (uint64_t(1) << kIndexBits) - 1;
constexpr uint64_t kJobMask = (uint64_t(1) << (64 - kIndexBits)) - 1;

class WorkerPool {
public:
    ~WorkerPool() { stop(); }

    void run(int32_t threads, int64_t chunkCount, ChunkBody body, void* context);
    void stop();
    int32_t size() const { return static_cast<int32_t>(workers_.size()); }

private:
    // The wake-up word: the job's number times 2^16, plus its thread count.
    static uint64_t jobWord(uint64_t job, int32_t threads) { return (job << 16) | static_cast<uint64_t>(threads); }

    void grow(int32_t workers);
    void workerLoop(int32_t worker, uint64_t seen);
    bool claim(uint64_t job, int64_t* chunk);
    void runChunksOf(uint64_t job, int32_t worker);
    void finishChunk(int64_t count);
    void record(int64_t chunk, std::exception_ptr error);

    std::vector<std::thread> workers_;  // changed only by the calling thread, between jobs
    std::atomic<uint64_t> word_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<uint64_t> next_{0};        // job and next chunk, as above
    std::atomic<int64_t> chunkCount_{0};   // of the current job
    std::atomic<int64_t> done_{0};         // chunks of the current job done
    uint64_t job_ = 0;

    // The current job's body, written before its counter is published and
    // read only by a thread that has claimed one of its chunks.
    ChunkBody body_ = nullptr;
    void* context_ = nullptr;

    std::mutex mutex_;
    std::condition_variable wake_;  // a new job or stop
    std::condition_variable allDone_;  // every chunk done
    std::exception_ptr error_;      // of errorChunk_, guarded by mutex_
    int64_t errorChunk_ = -1;
};

void WorkerPool::grow(int32_t workers) {
    while (size() < workers) {
        const int32_t index = size() + 1;
        try {
            workers_.emplace_back(&WorkerPool::workerLoop, this, index, word_.load(std::memory_order_acquire));
        } catch (const std::system_error&) {
            return;  // no more threads to be had: the job runs on those that started
        }
    }
}

void WorkerPool::record(int64_t chunk, std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (errorChunk_ < 0 || chunk < errorChunk_) {
        errorChunk_ = chunk;
        error_ = error;
    }
}

bool WorkerPool::claim(uint64_t job, int64_t* chunk) {
    uint64_t value = next_.load(std::memory_order_seq_cst);
    for (;;) {
        if ((value >> kIndexBits) != (job & kJobMask)) return false;  // that job is over
        const int64_t index = static_cast<int64_t>(value & kIndexMask);
        if (index >= chunkCount_.load(std::memory_order_seq_cst)) return false;
        if (next_.compare_exchange_weak(value, value + 1, std::memory_order_seq_cst, std::memory_order_acquire)) {
            *chunk = index;
            return true;
        }
    }
}

void WorkerPool::finishChunk(int64_t count) {
    if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        std::lock_guard<std::mutex> lock(mutex_);
        allDone_.notify_all();
    }
}

void WorkerPool::runChunksOf(uint64_t job, int32_t worker) {
    int64_t chunk = 0;
    while (claim(job, &chunk)) {
        const int64_t count = chunkCount_.load(std::memory_order_relaxed);  // this job's: a chunk of it is open
        try {
            ChunkScope scope;
            body_(context_, chunk, worker);
        } catch (...) {
            record(chunk, std::current_exception());
        }
        finishChunk(count);
    }
}

void WorkerPool::workerLoop(int32_t worker, uint64_t seen) {
    for (;;) {
        uint64_t word = word_.load(std::memory_order_acquire);
        for (int spin = 0; word == seen && spin < kSpins && !stopping_.load(std::memory_order_relaxed); ++spin) {
            relax();
            word = word_.load(std::memory_order_acquire);
        }
        if (word == seen) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] {
                return stopping_.load(std::memory_order_relaxed) || word_.load(std::memory_order_acquire) != seen;
            });
            word = word_.load(std::memory_order_acquire);
        }
        if (stopping_.load(std::memory_order_acquire)) return;
        seen = word;
        const int32_t threads = static_cast<int32_t>(word & 0xffff);
        if (worker >= threads) continue;  // not part of this job
        runChunksOf(word >> 16, worker);
    }
}

void WorkerPool::run(int32_t threads, int64_t chunkCount, ChunkBody body, void* context) {
    if (chunkCount <= 0) return;
    if (threads > kMaxThreads) threads = kMaxThreads;
    if (threads > chunkCount) threads = static_cast<int32_t>(chunkCount);
    if (threads > 1) {
        grow(threads - 1);
        if (threads > size() + 1) threads = size() + 1;
    }
    if (threads <= 1) {
        runSerially(chunkCount, body, context);
        return;
    }

    ++job_;
    // Closed first: a worker that still holds the previous job's counter
    // (its last index, which may lie below the new count) fails to claim
    // from then on, before the new count can be seen.
    next_.store(((job_ & kJobMask) << kIndexBits) | kIndexMask, std::memory_order_seq_cst);
    chunkCount_.store(chunkCount, std::memory_order_seq_cst);
    body_ = body;
    context_ = context;
    done_.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = nullptr;
        errorChunk_ = -1;
        next_.store((job_ & kJobMask) << kIndexBits, std::memory_order_release);
        word_.store(jobWord(job_, threads), std::memory_order_release);
    }
    wake_.notify_all();

    runChunksOf(job_, 0);

    for (int spin = 0; done_.load(std::memory_order_acquire) != chunkCount && spin < kSpins; ++spin) relax();
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        allDone_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == chunkCount; });
        error = error_;
        error_ = nullptr;
    }
    if (error) std::rethrow_exception(error);
}

void WorkerPool::stop() {
    if (workers_.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stopping_.store(false, std::memory_order_release);
}

WorkerPool& pool() {
    static WorkerPool instance;
    return instance;
}

int64_t workThreshold = kParallelWorkThreshold;
int64_t cachedBytes = kCachedBytes;

}  // namespace

bool inCallersCache(int64_t bytes) {
    return bytes < cachedBytes;
}

void setParallelWorkThreshold(int64_t work) {
    workThreshold = work;
    cachedBytes = work < kCachedBytes ? work : kCachedBytes;
}

void resetParallelWorkThreshold() {
    workThreshold = kParallelWorkThreshold;
    cachedBytes = kCachedBytes;
}

bool insideJob() {
    return runningChunk;
}

int32_t threadsForJob(int64_t chunkCount, int64_t work) {
    if (work < workThreshold || chunkCount < 2 || runningChunk) return 1;
    const int32_t threads = callThreadCount();
    return chunkCount < threads ? static_cast<int32_t>(chunkCount) : threads;
}

void runChunks(int32_t threads, int64_t chunkCount, ChunkBody body, void* context) {
    if (runningChunk) {
        if (chunkCount > 0) runSerially(chunkCount, body, context);
        return;
    }
    pool().run(threads, chunkCount, body, context);
}

void stopWorkerPool() {
    pool().stop();
}

int32_t workerPoolSize() {
    return pool().size();
}
