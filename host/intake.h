#pragma once
// Argument intake shared by every entry adapter: reads and checks the
// arguments before anything is written, and raises a clear error (identifier
// "<function>:<reason>", a message naming the argument and its 1-based
// position) for anything the kernel could not safely use. Messages do not
// repeat the function name: Octave prefixes it, MATLAB shows it in its
// "Error using" line.
//
// This file is the untyped half, by argument number; host/argument_table.h
// is what adapters use: the table of arguments and the call record it fills.
//
// Errors are raised through the host, which may unwind without running
// destructors: nothing here owns memory, and adapters keep no C++ object that
// owns memory alive while calling these functions.
//
// Reasons used in identifiers:
//   notEnoughInputs, tooManyOutputs, notScalar, outOfRange, wrongClass,
//   tooSmall, missingCell, sharedData, notWritable, tooLarge, outOfMemory,
//   badThreads, badSimd
#include <cstddef>
#include <cstdint>

#include "host/mex_api.h"

enum class ArrayKind {
    Double,    // real double
    Single,    // real single
    FourByte,  // any real 4-byte class: single, int32, uint32
};

enum class Access { Read, Written };

enum class Form {
    IntegerScalar,    // through roundArg, within lo..hi
    RealScalar,       // any real value
    FiniteScalar,     // finite
    PositiveScalar,   // finite and above 0
    AboveZeroScalar,  // above 0 (+Inf accepted)
    Array,            // an array of the kind
    IntegerVector,    // a double vector whose entries round into lo..hi
    Cells,            // a cell array of arrays of the kind (a map grid or list)
};

inline bool isScalarForm(Form form) {
    return form != Form::Array && form != Form::IntegerVector && form != Form::Cells;
}

// What a table says of one argument, without the call record it fills.
struct ArgumentInfo {
    const char* name;
    Form form;
    ArrayKind kind;  // arrays and cells
    Access access;
    int64_t lo;      // integer scalars and vectors: the constant part of each bound
    int64_t hi;
    bool loFollows;  // the bound adds the value of an earlier integer argument
    bool hiFollows;
};

// A plug-in's arguments, by number: names, forms and bounds.
struct ArgumentTable {
    const char* function;  // the plug-in's name, also the identifier prefix
    int count;
    const void* entries;
    const ArgumentInfo& (*entry)(const void* entries, int index);

    const ArgumentInfo& operator[](int index) const { return entry(entries, index); }
};

// Each plug-in's adapter defines this, so that tests can compare its table
// with its help text and derive the generic bad calls from it.
const ArgumentTable& pluginArguments();

const int kMaxArguments = 48;

struct DataBlock;  // one array's data range, for the sharing check

struct Intake {
    const char* function;  // the plug-in's name, also the identifier prefix
    const ArgumentTable* table;
    int nrhs;
    const mxArray* const* prhs;
    DataBlock* blocks;  // sharing registry, from the host allocator
    int64_t blockCount;
    int64_t blockCapacity;
    double values[kMaxArguments];  // the scalars, integers already rounded
};

// The name of argument `index`.
const char* argumentName(const Intake& in, int index);

// Checks nlhs (the plug-ins return nothing) and that the table's arguments
// were all passed (extra trailing inputs are ignored), then applies the
// call's environment (host/call_environment.h).
void beginIntake(Intake& in, const ArgumentTable& table, int nlhs, int nrhs, const mxArray* prhs[]);

// Reads and checks scalar argument `index` by its form (integers round into
// lo..hi), keeps it in in.values and returns it.
double readScalar(Intake& in, int index, int64_t lo, int64_t hi);

// Reserves the sharing registry for every array, scalar and cell the
// arguments hold, and registers the scalars: a written one-element array
// could be the same data as a scalar.
void reserveRegistry(Intake& in);

// The data of array argument `index`, of its kind and with at least `need`
// elements, registered for the sharing check; a written one must be writable
// (see below). With need == 0 the call reads and writes nothing of it: its
// class and size are not judged and the result is null.
void* arrayData(Intake& in, int index, int64_t need);
// An integer vector: at least `count` entries, each rounding into lo..hi.
const double* integerVector(Intake& in, int index, int64_t count, int64_t lo, int64_t hi);

// Cells a grid of rows x columns maps takes from a cell array of cellRows
// rows: the map of row i and column j is cell i + cellRows * j.
int64_t cellsOfGrid(int32_t rows, int32_t columns, int64_t cellRows);

// Cell argument `index` must be a cell array of at least `need` cells.
const mxArray* cellArgument(const Intake& in, int index, int64_t need);

// Elements each cell of a grid must hold: `each` for every cell, or X_i * Y_i
// from the extent vectors for the cells of row i; with `onlyRow` >= 0 the
// cells of the other rows are neither read nor written.
struct CellNeed {
    int64_t each;
    const double* extentsX;
    const double* extentsY;
    int32_t onlyRow;
    int64_t of(int32_t row) const;
};
inline CellNeed everyCell(int64_t each) {
    return {each, nullptr, nullptr, -1};
}
inline CellNeed byExtents(const double* extentsX, const double* extentsY) {
    return {0, extentsX, extentsY, -1};
}
inline CellNeed onlyRow(int32_t row, int64_t each) {
    return {each, nullptr, nullptr, row};
}

// Gathers a grid of rows x columns maps from cell argument `index` (cell
// i + cellRows * j) into a pointer table of rows * columns entries numbered
// i + rows * j (left to the host, which reclaims it when the call ends). The
// cell array must hold every cell read. A cell with nothing to read or write
// may hold anything; it is still registered for the sharing check when it is
// a non-empty array of the kind. Written cells must be writable: a host may
// hand a plug-in a temporary full copy of an array it stores in a compact
// form (Octave does so for ranges, diagonal and permutation matrices and
// lazily kept index results), so a write would never reach the caller; such
// an array is refused as notWritable, for arrays as for cells.
void** gatherCells(Intake& in, int index, int32_t rows, int32_t columns, int64_t cellRows, const CellNeed& need);

// Every non-empty written block that overlaps any other registered block is
// an error; then the registry is released.
void checkSharing(Intake& in);

// Raise "<function>:<reason>" with a message that starts with the argument
// (and, for failCell, the cell: 0-based number, shown 1-based).
[[noreturn]] void failArgument(const Intake& in, int index, const char* reason, const char* format, ...);
[[noreturn]] void failCell(const Intake& in, int index, int64_t cell, const char* reason, const char* format, ...);
[[noreturn]] void failCall(const Intake& in, const char* reason, const char* format, ...);
// Unless `holds`, failArgument.
void require(const Intake& in, int index, bool holds, const char* reason, const char* format, ...);

// A neighbour table of O orientations and the limits L and S (argument
// `index` is L) must be countable in 32 bits and addressable: tooLarge if not.
void checkNeighbourhood(const Intake& in, int index, int32_t O, int32_t L, int32_t S);

// Entry `entry` (0-based) of a double vector, the only one read, through
// roundArg: it must be finite and fit 32 bits; `what` says what it is.
int32_t integerEntry(const Intake& in, int index, const double* values, int64_t entry, const char* what);

// Every entry of an integer vector plus the value of the integer argument
// `shiftIndex` must stay within 32 bits.
void checkShiftedEntries(const Intake& in, int index, const double* values, int64_t count, int shiftIndex);

// Entries 0..count-1 of a double vector must be numbers that never decrease.
void checkNondecreasing(const Intake& in, int index, const double* values, int64_t count);

// The plug-in named in an outOfMemory error when the host cannot give the
// scratch memory asked for (host/scratch.cpp); set by beginIntake.
void nameScratchOwner(const char* function);

// a * b for sizes: 0 when either is 0 or below, saturating at INT64_MAX.
int64_t checkedProduct(int64_t a, int64_t b);
