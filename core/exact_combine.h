#pragma once
// Combining the partial results of chunks so that the outcome has the bits of
// the one-thread loop.
#include <cmath>
#include <cstdint>

// One run of addOnes: `exactSteps` additions of 1.0 from `value` are known
// to be exact, so up to that many (at most `count`) go at once; with none
// exact, the one addition is rounded alone.
inline void addExactRun(double& value, int64_t& count, double exactSteps) {
    if (exactSteps >= 1.0) {
        const int64_t n = exactSteps < static_cast<double>(count) ? static_cast<int64_t>(exactSteps) : count;
        value += static_cast<double>(n);
        count -= n;
    } else {
        value += 1.0;
        --count;
    }
}

// The value a double reaches from `value` after `count` additions of 1.0, each
// rounded to double as the one-thread loop rounds it, in a few steps instead
// of `count`. A histogram bin that the loop increases by 1.0 at each value
// ends at addOnes(start, n) for the n values that fell into it, in whatever
// order they came, so chunks may count their values as integers.
//
// Adding n at once is the same only while every partial sum is exact, and a
// bin that held a value before the call may be a fraction: from 0.3 the loop
// gives 1.3, then 2.3 rounded to the coarser spacing of [2, 4), and so on,
// which 0.3 + n need not give. So the additions go in runs that are exact:
//  - for 0 < v < 2^53, with 2^e the power of two above v, every v + k below
//    2^e is a multiple of v's spacing (at most 1) and so exact: those k go at
//    once, and the one addition that reaches 2^e or beyond is rounded alone;
//  - for -2^53 < v < 0, every v + k up to 0 is exact (its spacing only gets
//    finer towards 0): floor(-v) additions go at once, and the one that
//    crosses 0 is rounded alone;
//  - zeros, |v| >= 2^53, infinities and NaN go one addition at a time, until
//    an addition leaves the value as it is (or a NaN, which stays a NaN):
//    beyond 2^53 that happens after at most one move to an even neighbour.
// At most about two steps per power of two between v and 2^53.
inline double addOnes(double value, int64_t count) {
    const double limit = 9007199254740992.0;  // 2^53
    while (count > 0) {
        if (!(std::fabs(value) < limit) || value == 0.0) {
            const double next = value + 1.0;
            --count;
            if (next != next || next == value) return next;  // stays as it is
            value = next;
        } else if (value < 0.0) {
            addExactRun(value, count, std::floor(-value));
        } else {
            int exponent = 0;
            std::frexp(value, &exponent);  // value < 2^exponent <= 2 * value
            const double top = std::ldexp(1.0, exponent);
            addExactRun(value, count, std::ceil(top - value) - 1.0);  // top - value is exact
        }
    }
    return value;
}

// The largest value of a scan and where it was, by the rule of every maximum
// search here: start from -1e10, replace only on a strictly greater value, so
// the first maximum in scan order wins and a NaN never does. Chunks that
// cover consecutive parts of one scan each keep one, and merging them in scan
// order (the earlier one first) gives what one scan over everything gives:
// the later chunk's best replaces the earlier's only when strictly greater,
// exactly when the one scan would have replaced it.
template <class T>
struct ScanMaximum {
    T value = static_cast<T>(-1e10);
    int64_t position = -1;  // -1: nothing beat the start

    void offer(T candidate, int64_t at) {
        if (candidate > value) {
            value = candidate;
            position = at;
        }
    }
    void merge(const ScanMaximum& later) {
        if (later.position >= 0) offer(later.value, later.position);
    }
};
