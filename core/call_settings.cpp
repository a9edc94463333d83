/*
 * Turns environment text and host settings into a thread count for one call, and target names into
 * SIMD targets. The parsers share trim and report a SettingStatus, writing the count or target
 * only when it is Valid. chooseThreadCount ranks its sources but does not apply kMaxThreads; that
 * limit takes hold in setCallThreadCount. The stored count is one plain variable without a lock,
 * so setting it must not overlap with reads on other threads.
 */
#include "core/call_settings.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// [begin, end) of text without the blanks around it.
void trim(const char* text, size_t length, const char** begin, const char** end) {
    const char* b = text;
    const char* e = text + length;
    while (b < e && isBlank(*b)) ++b;
    while (e > b && isBlank(e[-1])) --e;
    *begin = b;
    *end = e;
}

// Digits only: a sign, a decimal point or a blank between digits makes the text Invalid, while
// leading zeros pass, so "007" gives 7.
SettingStatus parseCount(const char* begin, const char* end, int32_t* count) {
    if (begin == end) return SettingStatus::Invalid;
    int64_t value = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') return SettingStatus::Invalid;
        value = value * 10 + (*p - '0');
        // Checking after each digit keeps value at most INT32_MAX before the next multiplication,
        // so the 64-bit arithmetic cannot overflow however long the text is. 2147483648 is refused
        // at its tenth digit.
        if (value > INT32_MAX) return SettingStatus::Invalid;
    }
    if (value < 1) return SettingStatus::Invalid;
    *count = static_cast<int32_t>(value);
    return SettingStatus::Valid;
}

int32_t callThreads = 1;

}  // namespace

SettingStatus parseThreadCount(const char* text, int32_t* count) {
    if (text == nullptr) return SettingStatus::Unset;
    const char* begin;
    const char* end;
    trim(text, std::strlen(text), &begin, &end);
    // Tests the raw text, not the trimmed range: an empty string is Unset, but blanks alone reach
    // parseCount as an empty range and are Invalid.
    if (text[0] == '\0') return SettingStatus::Unset;
    return parseCount(begin, end, count);
}

SettingStatus parseOmpThreadCount(const char* text, int32_t* count) {
    if (text == nullptr || text[0] == '\0') return SettingStatus::Unset;
    // For "8,2" the comma is at offset 1, so only "8" is parsed. In ",4" the first entry is empty
    // and therefore Invalid.
    const char* comma = std::strchr(text, ',');
    const size_t length = (comma == nullptr) ? std::strlen(text) : static_cast<size_t>(comma - text);
    const char* begin;
    const char* end;
    trim(text, length, &begin, &end);
    return parseCount(begin, end, count);
}

SettingStatus parseSimdTarget(const char* text, SimdTarget* target, bool* known) {
    *known = false;
    if (text == nullptr || text[0] == '\0') return SettingStatus::Unset;
    const char* begin;
    const char* end;
    trim(text, std::strlen(text), &begin, &end);
    for (SimdTarget t : kSimdTargets) {
        const char* name = simdTargetName(t);
        const size_t length = std::strlen(name);
        if (static_cast<size_t>(end - begin) != length) continue;
        bool same = true;
        for (size_t k = 0; k < length && same; ++k) {
            // Only the caller's character is lowered, so a name in the target table must be lower
            // case to match. The cast is needed because tolower is undefined for negative char
            // values.
            same = std::tolower(static_cast<unsigned char>(begin[k])) == name[k];
        }
        if (!same) continue;
        *known = true;
        if (!simdTargetAvailable(t)) return SettingStatus::Invalid;
        *target = t;
        return SettingStatus::Valid;
    }
    return SettingStatus::Invalid;
}

int32_t processCpuCount() {
    int64_t count = 0;
#if defined(_WIN32)
    DWORD_PTR processMask = 0, systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) {
        // Each round clears the lowest set bit, so the loop runs once per CPU: binary 1011 becomes
        // 1010, 1000, then 0, giving 3.
        for (; processMask != 0; processMask &= processMask - 1) ++count;
    }
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
#endif
    // count is still 0 here when no affinity query was compiled in or the query failed.
    // hardware_concurrency may itself return 0, hence the second check.
    if (count < 1) count = std::thread::hardware_concurrency();
    if (count < 1) count = 1;
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

SettingStatus chooseThreadCount(const ThreadSources& sources, int32_t* count) {
    int32_t value = 0;
    const SettingStatus own = parseThreadCount(sources.kernelsThreads, &value);
    if (own == SettingStatus::Invalid) return SettingStatus::Invalid;
    if (own == SettingStatus::Valid) {
        *count = value;
    } else if (sources.hostThreads > 0) {
        *count = sources.hostThreads;
    } else if (parseOmpThreadCount(sources.ompNumThreads, &value) == SettingStatus::Valid) {
        *count = value;
    } else {
        *count = sources.cpus > 0 ? sources.cpus : 1;
    }
    return SettingStatus::Valid;
}

const char* readEnvironment(const char* name, char* buffer, size_t size) {
    if (size == 0) return nullptr;
#if defined(_WIN32)
    const DWORD length = GetEnvironmentVariableA(name, buffer, static_cast<DWORD>(size));
    if (length == 0) {
        // Unset, or set to the empty string (which Windows does not keep).
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
        buffer[0] = '\0';
        return buffer;
    }
    if (length >= size) {
        // Too long for the buffer: what fits, which is not a valid value.
        buffer[0] = '?';
        buffer[1 < size ? 1 : 0] = '\0';
    }
    return buffer;
#else
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    std::strncpy(buffer, value, size - 1);
    buffer[size - 1] = '\0';
    return buffer;
#endif
}

void setCallThreadCount(int32_t count) {
    callThreads = count < 1 ? 1 : (count > kMaxThreads ? kMaxThreads : count);
}

int32_t callThreadCount() {
    return callThreads;
}
