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
//   tooSmall, missingCell, sharedData, notWritable, tooLarge, outOfMemory
#include <cstddef>
#include <cstdint>

#include "host/mex_api.h"

enum class ArrayKind {
    Double,    // real double
    Single,    // real single
    FourByte,  // any real 4-byte class: single, int32, uint32
};

enum class Access { Read, Written };

struct DataBlock;  // one array's data range, for the sharing check

// ---- Argument tables --------------------------------------------------------
// Each adapter declares its arguments once, one line each, in argument order:
// name, form, element class, read or written, and for integers their range.
// The intake reads every scalar of the table when the call begins, and the
// arrays and cells as the adapter gathers them.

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

// A range bound: a constant, or the value of an earlier integer argument plus
// a constant (S <= O is {argument O, plus 0}).
struct Bound {
    int64_t constant;
    int argument;
    constexpr Bound(int64_t value) : constant(value), argument(-1) {}  // NOLINT: implicit on purpose
    constexpr Bound(int64_t plus, int index) : constant(plus), argument(index) {}
};
constexpr Bound valueOf(int index, int64_t plus = 0) {
    return Bound(plus, index);
}

// The elements an array must hold: the product of the values of one or two
// integer arguments (a value below 0 counts as 0).
struct Count {
    int first;
    int second;
};
constexpr Count countOf(int first, int second = -1) {
    return {first, second};
}

struct Argument {
    const char* name;
    Form form;
    ArrayKind kind;  // arrays and cells
    Access access;
    Bound lo;        // integer scalars and vectors
    Bound hi;
    ptrdiff_t field;  // where the call record takes the value (int32_t for
                      // integers, double for reals, the data pointer for
                      // arrays), or -1
    Count count;      // arrays with a field: the elements they must hold
};

// The place of a field in the adapter's call record, `Record` where it is used.
#define RECORD_FIELD(name) static_cast<ptrdiff_t>(offsetof(Record, name))

struct ArgumentTable {
    const char* function;  // the plug-in's name, also the identifier prefix
    const Argument* entries;
    int count;
};

const int kMaxArguments = 32;

template <size_t N>
constexpr ArgumentTable argumentTable(const char* function, const Argument (&entries)[N]) {
    static_assert(N <= kMaxArguments, "the intake keeps the scalars of at most kMaxArguments arguments");
    return {function, entries, static_cast<int>(N)};
}

// Each plug-in's adapter defines this, so that tests can compare its table
// with the argument list of its help text.
const ArgumentTable& pluginArguments();

namespace arg {
constexpr int64_t kMin = INT32_MIN;
constexpr int64_t kMax = INT32_MAX;
constexpr ArrayKind kDouble = ArrayKind::Double;
constexpr ArrayKind kSingle = ArrayKind::Single;
constexpr ArrayKind kFourByte = ArrayKind::FourByte;
constexpr Access kRead = Access::Read;
constexpr Access kWritten = Access::Written;
constexpr Argument integer(const char* name, Bound lo, Bound hi, ptrdiff_t field = -1) {
    return {name, Form::IntegerScalar, ArrayKind::Double, Access::Read, lo, hi, field, {-1, -1}};
}
constexpr Argument real(const char* name, ptrdiff_t field = -1) {
    return {name, Form::RealScalar, ArrayKind::Double, Access::Read, 0, 0, field, {-1, -1}};
}
constexpr Argument finite(const char* name, ptrdiff_t field = -1) {
    return {name, Form::FiniteScalar, ArrayKind::Double, Access::Read, 0, 0, field, {-1, -1}};
}
constexpr Argument positive(const char* name, ptrdiff_t field = -1) {
    return {name, Form::PositiveScalar, ArrayKind::Double, Access::Read, 0, 0, field, {-1, -1}};
}
constexpr Argument aboveZero(const char* name, ptrdiff_t field = -1) {
    return {name, Form::AboveZeroScalar, ArrayKind::Double, Access::Read, 0, 0, field, {-1, -1}};
}
constexpr Argument array(const char* name, ArrayKind kind, Access access = Access::Read) {
    return {name, Form::Array, kind, access, 0, 0, -1, {-1, -1}};
}
constexpr Argument array(const char* name, ArrayKind kind, Access access, Count count, ptrdiff_t field) {
    return {name, Form::Array, kind, access, 0, 0, field, count};
}
constexpr Argument integers(const char* name, Bound lo, Bound hi) {
    return {name, Form::IntegerVector, ArrayKind::Double, Access::Read, lo, hi, -1, {-1, -1}};
}
constexpr Argument integers(const char* name, Bound lo, Bound hi, Count count, ptrdiff_t field) {
    return {name, Form::IntegerVector, ArrayKind::Double, Access::Read, lo, hi, field, count};
}
constexpr Argument cells(const char* name, ArrayKind kind, Access access = Access::Read) {
    return {name, Form::Cells, kind, access, 0, 0, -1, {-1, -1}};
}
}  // namespace arg

struct Intake {
    const char* function;      // the plug-in's name, also the identifier prefix
    const char* const* names;  // argument names by position (null with a table)
    int nrhs;
    const mxArray* const* prhs;
    DataBlock* blocks;  // sharing registry, from the host allocator
    int64_t blockCount;
    int64_t blockCapacity;
    const Argument* table;  // the argument table, or null
    int tableCount;
    double values[kMaxArguments];  // the scalars of a table, integers already rounded
};

// The name of argument `index`.
const char* argumentName(const Intake& in, int index);

// Begins the intake of a table: checks nlhs and the input count, reads and
// checks every scalar of the table in argument order (storing each that has
// a field into the call record), and reserves the sharing registry for every
// array, scalar and cell the arguments hold.
Intake beginIntake(const ArgumentTable& table, int nlhs, int nrhs, const mxArray* prhs[], void* record = nullptr);

// The value of a scalar of the table.
inline int32_t integerValue(const Intake& in, int index) {
    return static_cast<int32_t>(in.values[index]);
}
inline double realValue(const Intake& in, int index) {
    return in.values[index];
}

// The data of an array argument of the table, of its kind and with at least
// `need` elements, registered for the sharing check; a written one must be
// writable (see checkWritable). With need == 0 the call reads and writes
// nothing of it: its class and size are not judged and the result may be null.
void* arrayData(Intake& in, int index, int64_t need);
template <class T>
T* arrayOf(Intake& in, int index, int64_t need) {
    return static_cast<T*>(arrayData(in, index, need));
}
// An integer vector of the table: at least `count` entries, each rounding
// into the table's range.
const double* integerVector(Intake& in, int index, int64_t count);

// Gathers every array and integer vector of the table that has a field, in
// argument order, each with the count the table gives, into the call record.
void gatherArrays(Intake& in, void* record);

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

// Gathers a grid of rows x columns maps from a cell argument of the table,
// the map of row i and column j from cell i + cellRows * j, into a pointer
// table of rows * columns entries numbered i + rows * j (left to the host,
// which reclaims it when the call ends). The cell array must hold every cell
// read. A cell with nothing to read or write may hold anything; it is still
// registered for the sharing check when it is a non-empty array of the kind.
void** gatherCells(Intake& in, int index, int32_t rows, int32_t columns, int64_t cellRows, const CellNeed& need);
template <class T>
T** gatherGrid(Intake& in, int index, int32_t rows, int32_t columns, int64_t cellRows, const CellNeed& need) {
    return static_cast<T**>(static_cast<void*>(gatherCells(in, index, rows, columns, cellRows, need)));
}

// Writability: a host may hand a plug-in a temporary full copy of an array it
// stores in a compact form (Octave does so for ranges, diagonal and
// permutation matrices and lazily kept index results), so a write would never
// reach the caller. Such an array is refused as notWritable, naming the
// argument (and cell) and how to make a writable one. The gathering functions
// check every array they return for writing; this is the check itself.
void checkWritable(const Intake& in, int index, const mxArray* array, int64_t cell);

// A neighbour table of O orientations and the limits L and S (argument
// `index` is L) must be countable in 32 bits and addressable: tooLarge if not.
void checkNeighbourhood(const Intake& in, int index, int32_t O, int32_t L, int32_t S);

// Unless `holds`, raises "<function>:<reason>" with a message that starts with
// the argument (failArgument as a check).
void require(const Intake& in, int index, bool holds, const char* reason, const char* format, ...);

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

// ---- Older, positional interface (still used by tests of the helpers) ------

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
