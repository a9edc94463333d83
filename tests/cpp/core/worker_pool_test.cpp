// The worker pool: every chunk runs exactly once on a worker index below the
// job's thread count, for any thread count (more threads than chunks
// included); exceptions come out on the calling thread; the pool stops and
// starts again; the threshold keeps small jobs on the calling thread; a job
// started inside a chunk body runs on that body's thread alone.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/worker_pool.h"

namespace {

const int32_t kThreadCounts[] = {1, 2, 3, 7, 16};

TEST(WorkerPool, EveryChunkOnceOnAWorkerOfTheJob) {
    const int64_t chunkCounts[] = {0, 1, 2, 5, 16, 17, 1000};
    for (int32_t threads : kThreadCounts) {
        for (int64_t chunks : chunkCounts) {
            std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(chunks));
            std::vector<int32_t> workerOf(static_cast<size_t>(chunks), -1);
            auto body = [&](int64_t chunk, int32_t worker) {
                runs[chunk].fetch_add(1);
                workerOf[chunk] = worker;  // each chunk its own slot
            };
            runChunks(threads, chunks, body);
            const int64_t limit = std::min<int64_t>(threads, chunks);
            for (int64_t c = 0; c < chunks; ++c) {
                EXPECT_EQ(runs[c].load(), 1) << threads << " threads, chunk " << c << " of " << chunks;
                EXPECT_GE(workerOf[c], 0);
                EXPECT_LT(workerOf[c], limit) << threads << " threads, " << chunks << " chunks";
            }
        }
    }
}

TEST(WorkerPool, ChunksRunOnSeveralThreads) {
    // A job whose chunks wait for each other can only finish when they run
    // at the same time.
    std::atomic<int32_t> arrived{0};
    std::atomic<bool> allMet{true};
    auto body = [&](int64_t, int32_t) {
        arrived.fetch_add(1);
        for (int spin = 0; arrived.load() < 4 && spin < 200000000; ++spin) std::this_thread::yield();
        if (arrived.load() < 4) allMet = false;
    };
    runChunks(4, 4, body);
    EXPECT_TRUE(allMet.load());
    EXPECT_GE(workerPoolSize(), 3);
}

TEST(WorkerPool, PartialResultsCombinedInChunkOrder) {
    // The use the kernels make of it: per-chunk partial sums of floats,
    // combined in chunk order, give the same bits at every thread count.
    std::vector<float> values(100000);
    for (size_t k = 0; k < values.size(); ++k) values[k] = 1.0f / static_cast<float>(k + 1);
    const int64_t chunkSize = 999;
    const int64_t chunks = (static_cast<int64_t>(values.size()) + chunkSize - 1) / chunkSize;
    float expected = 0.0f;
    for (int32_t threads : kThreadCounts) {
        std::vector<float> partial(static_cast<size_t>(chunks), 0.0f);
        auto body = [&](int64_t chunk, int32_t) {
            const int64_t end = std::min<int64_t>(static_cast<int64_t>(values.size()), (chunk + 1) * chunkSize);
            float s = 0.0f;
            for (int64_t k = chunk * chunkSize; k < end; ++k) s += values[k];
            partial[chunk] = s;
        };
        runChunks(threads, chunks, body);
        float total = 0.0f;
        for (float p : partial) total += p;
        if (threads == 1) expected = total;
        EXPECT_EQ(total, expected) << threads << " threads";
    }
}

TEST(WorkerPool, ExceptionOfTheLowestChunkOnTheCallingThread) {
    for (int32_t threads : kThreadCounts) {
        std::atomic<int32_t> ran{0};
        auto body = [&](int64_t chunk, int32_t) {
            ran.fetch_add(1);
            if (chunk == 5 || chunk == 9) throw std::runtime_error("chunk " + std::to_string(chunk));
        };
        try {
            runChunks(threads, 20, body);
            ADD_FAILURE() << "no exception at " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "chunk 5") << threads << " threads";
        }
        EXPECT_EQ(ran.load(), 20) << "every chunk still runs, " << threads << " threads";
        // The pool is usable after a job that threw.
        std::atomic<int32_t> after{0};
        auto count = [&](int64_t, int32_t) { after.fetch_add(1); };
        runChunks(threads, 30, count);
        EXPECT_EQ(after.load(), 30);
    }
}

TEST(WorkerPool, StopsAndStartsAgain) {
    for (int round = 0; round < 3; ++round) {
        std::atomic<int64_t> sum{0};
        auto body = [&](int64_t chunk, int32_t) { sum.fetch_add(chunk); };
        runChunks(7, 100, body);
        EXPECT_EQ(sum.load(), 99 * 100 / 2);
        EXPECT_GE(workerPoolSize(), 1);
        stopWorkerPool();
        EXPECT_EQ(workerPoolSize(), 0);
        stopWorkerPool();  // twice is harmless
    }
}

TEST(WorkerPool, ManyBackToBackJobs) {
    // As joint_pursuit runs them: short jobs one after another, thousands per
    // call, of changing sizes (a worker that wakes late for one job must not
    // take a chunk of the next, larger one).
    std::vector<std::atomic<int32_t>> runs(64);
    for (int job = 0; job < 4000; ++job) {
        const int32_t threads = kThreadCounts[job % 5];
        const int64_t chunks = 1 + (job * 37) % 64;
        for (auto& r : runs) r.store(0);
        auto body = [&](int64_t chunk, int32_t) { runs[chunk].fetch_add(1); };
        runChunks(threads, chunks, body);
        for (int64_t c = 0; c < 64; ++c) {
            ASSERT_EQ(runs[c].load(), c < chunks ? 1 : 0) << "job " << job << ", chunk " << c << " of " << chunks;
        }
    }
}

TEST(WorkerPool, ThresholdAndThreadCount) {
    setCallThreadCount(7);
    EXPECT_EQ(threadsForJob(100, kParallelWorkThreshold - 1), 1);
    EXPECT_EQ(threadsForJob(100, kParallelWorkThreshold), 7);
    EXPECT_EQ(threadsForJob(3, int64_t(1) << 40), 3);
    EXPECT_EQ(threadsForJob(1, int64_t(1) << 40), 1);
    EXPECT_EQ(threadsForJob(0, int64_t(1) << 40), 1);
    setCallThreadCount(1);
    EXPECT_EQ(threadsForJob(100, int64_t(1) << 40), 1);
    EXPECT_TRUE(inCallersCache(kCachedBytes - 1));
    EXPECT_FALSE(inCallersCache(kCachedBytes));
    setParallelWorkThreshold(0);
    EXPECT_FALSE(inCallersCache(1));
    resetParallelWorkThreshold();
    EXPECT_TRUE(inCallersCache(1));
}

TEST(WorkerPool, JobInsideAChunkRunsOnItsThreadAlone) {
    setCallThreadCount(4);
    EXPECT_FALSE(insideJob());
    const int64_t outer = 8, inner = 50;
    std::vector<std::thread::id> outerThread(static_cast<size_t>(outer));
    std::vector<std::vector<std::thread::id>> innerThread(static_cast<size_t>(outer),
                                                          std::vector<std::thread::id>(static_cast<size_t>(inner)));
    std::vector<std::vector<int32_t>> innerWorker(static_cast<size_t>(outer),
                                                  std::vector<int32_t>(static_cast<size_t>(inner), -1));
    std::vector<int32_t> innerThreads(static_cast<size_t>(outer), 0);
    std::vector<int32_t> inside(static_cast<size_t>(outer), 0);
    auto body = [&](int64_t chunk, int32_t) {
        outerThread[chunk] = std::this_thread::get_id();
        inside[chunk] = insideJob() ? 1 : 0;
        innerThreads[chunk] = threadsForJob(inner, int64_t(1) << 40);
        auto nested = [&](int64_t c, int32_t worker) {
            innerThread[chunk][c] = std::this_thread::get_id();
            innerWorker[chunk][c] = worker;
        };
        runChunks(4, inner, nested);
    };
    runChunks(4, outer, body);
    EXPECT_FALSE(insideJob());
    for (int64_t k = 0; k < outer; ++k) {
        EXPECT_EQ(inside[k], 1) << "chunk " << k;
        EXPECT_EQ(innerThreads[k], 1) << "chunk " << k;
        for (int64_t c = 0; c < inner; ++c) {
            EXPECT_EQ(innerThread[k][c], outerThread[k]) << "chunk " << k << ", inner chunk " << c;
            EXPECT_EQ(innerWorker[k][c], 0);
        }
    }
    // Outside a job the pool splits again.
    EXPECT_EQ(threadsForJob(inner, int64_t(1) << 40), 4);
    setCallThreadCount(1);
}

TEST(WorkerPool, ExceptionOfANestedJobReachesTheCallingThread) {
    auto body = [&](int64_t chunk, int32_t) {
        auto nested = [&](int64_t c, int32_t) {
            if (chunk == 2 && c == 3) throw std::runtime_error("nested");
        };
        runChunks(3, 5, nested);
    };
    EXPECT_THROW(runChunks(3, 4, body), std::runtime_error);
    EXPECT_FALSE(insideJob());
}

}  // namespace
