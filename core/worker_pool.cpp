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
// waiting for the last chunks, before they sleep: back-to-back jobs (one per
// pass of joint_pursuit) then start without a wake-up through the kernel.
constexpr int kSpins = 1 << 14;

inline void relax() {
#if defined(__x86_64__) || defined(_M_X64)
    _mm_pause();
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
    __asm__ __volatile__("yield");
#endif
}

class WorkerPool {
public:
    ~WorkerPool() { stop(); }

    void run(int32_t threads, int64_t chunkCount, ChunkBody body, void* context);
    void stop();
    int32_t size() const { return static_cast<int32_t>(workers_.size()); }

private:
    // The job word: the job's number times 2^16, plus its thread count. One
    // word, so that a worker reads which job and whether it takes part at once.
    static uint64_t jobWord(uint64_t job, int32_t threads) { return (job << 16) | static_cast<uint64_t>(threads); }

    void grow(int32_t workers);
    void workerLoop(int32_t worker, uint64_t seen);
    void runChunksOf(int32_t worker);
    void record(int64_t chunk, std::exception_ptr error);

    std::vector<std::thread> workers_;  // changed only by the calling thread, between jobs
    std::atomic<uint64_t> word_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<int32_t> pending_{0};  // workers still in the current job
    std::atomic<int64_t> next_{0};     // the next chunk to take
    uint64_t job_ = 0;

    // The current job, written before its word is published and not changed
    // until every worker taking part has finished it.
    ChunkBody body_ = nullptr;
    void* context_ = nullptr;
    int64_t chunkCount_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;  // a new job or stop
    std::condition_variable done_;  // pending_ reached 0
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

void WorkerPool::runChunksOf(int32_t worker) {
    for (;;) {
        const int64_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunkCount_) return;
        try {
            body_(context_, chunk, worker);
        } catch (...) {
            record(chunk, std::current_exception());
        }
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
        runChunksOf(worker);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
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
        // As a job on several threads does: every chunk runs, and the
        // exception of the first one that threw comes out at the end.
        std::exception_ptr error;
        for (int64_t chunk = 0; chunk < chunkCount; ++chunk) {
            try {
                body(context, chunk, 0);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
        }
        if (error) std::rethrow_exception(error);
        return;
    }

    body_ = body;
    context_ = context;
    chunkCount_ = chunkCount;
    next_.store(0, std::memory_order_relaxed);
    pending_.store(threads - 1, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = nullptr;
        errorChunk_ = -1;
        ++job_;
        word_.store(jobWord(job_, threads), std::memory_order_release);
    }
    wake_.notify_all();

    runChunksOf(0);

    for (int spin = 0; pending_.load(std::memory_order_acquire) != 0 && spin < kSpins; ++spin) relax();
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return pending_.load(std::memory_order_acquire) == 0; });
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

}  // namespace

void setParallelWorkThreshold(int64_t work) {
    workThreshold = work;
}

void resetParallelWorkThreshold() {
    workThreshold = kParallelWorkThreshold;
}

int32_t threadsForJob(int64_t chunkCount, int64_t work) {
    if (work < workThreshold || chunkCount < 2) return 1;
    const int32_t threads = callThreadCount();
    return chunkCount < threads ? static_cast<int32_t>(chunkCount) : threads;
}

void runChunks(int32_t threads, int64_t chunkCount, ChunkBody body, void* context) {
    pool().run(threads, chunkCount, body, context);
}

void stopWorkerPool() {
    pool().stop();
}

int32_t workerPoolSize() {
    return pool().size();
}
