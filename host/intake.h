#pragma once
// Argument intake shared by every entry adapter: reads and checks the
// positional arguments before anything is written, and raises a clear error
// (identifier "<function>:<reason>", a message naming the argument and its
// 1-based position) for anything the kernel could not safely use. Messages
// do not repeat the function name: Octave prefixes it, MATLAB shows it in its
// "Error using" line.
//
// Errors are raised through the host, which may unwind without running
// destructors: nothing here owns memory, and adapters keep no C++ object that
// owns memory alive while calling these functions.
//
// Reasons used in identifiers:
//   notEnoughInputs, tooManyOutputs, notScalar, outOfRange, wrongClass,
//   tooSmall, missingCell, sharedData, tooLarge
#include <cstdint>

#include "host/mex_api.h"

enum class ArrayKind {
    Double,    // real double
    Single,    // real single
    FourByte,  // any real 4-byte class: single, int32, uint32
};

enum class Access { Read, Written };

struct DataBlock;  // one array's data range, for the sharing check

struct Intake {
    const char* function;      // the plug-in's name, also the identifier prefix
    const char* const* names;  // argument names by position
    int nrhs;
    const mxArray* const* prhs;
    DataBlock* blocks;  // sharing registry, from the host allocator
    int64_t blockCount;
    int64_t blockCapacity;
};

// Checks nlhs (the plug-ins return nothing) and that at least argumentCount
// inputs were passed; extra trailing inputs are ignored.
Intake beginIntake(const char* function, const char* const* names, int argumentCount, int nlhs, int nrhs,
                   const mxArray* prhs[]);

// Raises "<function>:<reason>" with a message that starts with the argument.
[[noreturn]] void failArgument(const Intake& in, int index, const char* reason, const char* format, ...);
// The same, naming a cell of the argument (0-based number, shown 1-based).
[[noreturn]] void failCell(const Intake& in, int index, int64_t cell, const char* reason, const char* format, ...);
[[noreturn]] void failCall(const Intake& in, const char* reason, const char* format, ...);

// Scalars: a real, non-sparse numeric or logical array of exactly one element.
double realScalar(const Intake& in, int index);
double finiteScalar(const Intake& in, int index);
double positiveScalar(const Intake& in, int index);  // finite and > 0
// Integer scalars go through roundArg; the rounded value must lie in lo..hi.
int32_t integerScalar(const Intake& in, int index, int64_t lo, int64_t hi);

// Arrays of the given kind with at least `need` elements (need may be 0).
// Registered for the sharing check when a registry is reserved.
const double* doubleArray(Intake& in, int index, int64_t need, Access access = Access::Read);
double* writableDoubleArray(Intake& in, int index, int64_t need);
const void* typedArray(Intake& in, int index, ArrayKind kind, int64_t need, Access access = Access::Read);

// Entries 0..count-1 of a double vector, read through roundArg: each must be
// finite, within 32 bits, and (after rounding) within lo..hi.
void checkIntegerEntries(const Intake& in, int index, const double* values, int64_t count, int64_t lo, int64_t hi);

// A cell array with at least `need` cells.
const mxArray* cellArgument(const Intake& in, int index, int64_t need);
// The data of one cell of a cell argument: it must hold an array of the kind
// with at least `need` elements. With need == 0 nothing is checked or
// registered (the kernel never reads it) and the result may be null.
void* cellData(Intake& in, int index, const mxArray* cells, int64_t cell, ArrayKind kind, int64_t need,
               Access access);

// Sharing check: reserve room for `count` blocks before reading the arrays,
// then check once they are all read. Every non-empty written block that
// overlaps any other registered block is an error.
void reserveBlocks(Intake& in, int64_t count);
void checkSharing(Intake& in);

// 64-bit helpers for sizes: a * b, saturating at INT64_MAX for non-negative a, b.
int64_t checkedProduct(int64_t a, int64_t b);
