/*
 * Checks the arguments of one plug-in call and turns host arrays into scalars, data pointers and
 * tables of cell pointers, raising a host error at the first rule that is broken. beginIntake must
 * run first, since the other steps use the argument table it stores. reserveRegistry has to
 * precede the fetching of arrays, because each fetched block is noted in a registry held by
 * Intake, and checkSharing then sorts those blocks, refuses overlaps with written data and frees
 * the registry. Scalars also stay in Intake's values, where checkShiftedEntries picks one up.
 * Arrays to be written are tested for compact host storage before their data is asked for.
 */
#include "host/intake.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/round_arg.h"
#include "core/scratch.h"
#include "core/shift_reach.h"
#include "host/call_environment.h"

// One registered array as a half-open address range: end is the first byte past the data, so two
// arrays lying back to back do not count as overlapping. Both index and cell count from 0, and
// messages add 1.
struct DataBlock {
    uintptr_t begin;
    uintptr_t end;
    int index;
    int64_t cell;      // -1 for the argument itself
    int64_t sequence;  // registration order, to break ties between equal starts
    bool written;
};

namespace {

const int kMessageSize = 1024;

[[noreturn]] void raise(const char* function, const char* reason, const char* message) {
    char identifier[128];
    std::snprintf(identifier, sizeof identifier, "%s:%s", function, reason);
    // The message goes in as an argument, not as the format, so a percent sign in quoted input,
    // such as an environment value, is printed as it stands.
    mexErrMsgIdAndTxt(identifier, "%s", message);
    // mexErrMsgIdAndTxt does not return; this keeps [[noreturn]] honest.
    std::abort();
}

// "argument 7 (responseMaps)" or "argument 7 (responseMaps), cell 3"
int describe(char* out, int size, const Intake& in, int index, int64_t cell) {
    if (cell < 0) return std::snprintf(out, size, "argument %d (%s) ", index + 1, argumentName(in, index));
    return std::snprintf(out, size, "argument %d (%s), cell %lld, ", index + 1, argumentName(in, index),
                         static_cast<long long>(cell + 1));
}

[[noreturn]] void failWith(const Intake& in, int index, int64_t cell, const char* reason, const char* format,
                           va_list args) {
    char message[kMessageSize];
    int used = describe(message, kMessageSize, in, index, cell);
    // snprintf returns the length it wanted, which can exceed the buffer. Without this reset the
    // remaining size below would go negative and turn into a huge size_t; dropping the prefix
    // keeps the reason readable.
    if (used < 0 || used >= kMessageSize) used = 0;
    std::vsnprintf(message + used, kMessageSize - used, format, args);
    raise(in.function, reason, message);
}

// Accepts a null array, so that failure messages can be built for an argument or cell that holds
// nothing.
const char* className(const mxArray* array) {
    if (array == nullptr) return "no array";
    switch (mxGetClassID(array)) {
        case mxDOUBLE_CLASS: return "double";
        case mxSINGLE_CLASS: return "single";
        case mxINT8_CLASS: return "int8";
        case mxUINT8_CLASS: return "uint8";
        case mxINT16_CLASS: return "int16";
        case mxUINT16_CLASS: return "uint16";
        case mxINT32_CLASS: return "int32";
        case mxUINT32_CLASS: return "uint32";
        case mxINT64_CLASS: return "int64";
        case mxUINT64_CLASS: return "uint64";
        case mxLOGICAL_CLASS: return "logical";
        case mxCHAR_CLASS: return "char";
        case mxCELL_CLASS: return "cell";
        case mxSTRUCT_CLASS: return "struct";
        default: return "another class";
    }
}

const char* kindName(ArrayKind kind) {
    switch (kind) {
        case ArrayKind::Double: return "a real double array";
        case ArrayKind::Single: return "a real single array";
        case ArrayKind::FourByte: return "a real single, int32 or uint32 array";
    }
    return "";
}

bool isKind(const mxArray* array, ArrayKind kind) {
    // Sparse and complex arrays are refused whatever their class, because the callers go on to
    // treat the data as one plain real value per element.
    if (array == nullptr || mxIsSparse(array) || mxIsComplex(array)) return false;
    const mxClassID id = mxGetClassID(array);
    switch (kind) {
        case ArrayKind::Double: return id == mxDOUBLE_CLASS;
        case ArrayKind::Single: return id == mxSINGLE_CLASS;
        // These three classes all take 4 bytes per element, which bytesPerElement relies on for
        // the block's length.
        case ArrayKind::FourByte: return id == mxSINGLE_CLASS || id == mxINT32_CLASS || id == mxUINT32_CLASS;
    }
    return false;
}

size_t bytesPerElement(ArrayKind kind) {
    return kind == ArrayKind::Double ? 8 : 4;
}

// Notes the memory of an array for checkSharing. The whole array is recorded, not just the
// elements the call needs, so an overlap in an unused tail counts too.
void registerBlock(Intake& in, const mxArray* array, int index, int64_t cell, size_t elementBytes, bool written) {
    // There is no registry before reserveRegistry or after checkSharing; an array fetched then is
    // still checked by its caller but takes no part in the overlap test.
    if (in.blocks == nullptr) return;
    const size_t count = mxGetNumberOfElements(array);
    const void* data = mxGetData(array);
    if (count == 0 || data == nullptr) return;  // empty arrays hold no data to share
    // The capacity is counted from the argument table with one block for each array, so fetching
    // the same arguments repeatedly can use it up.
    if (in.blockCount >= in.blockCapacity) {
        failCall(in, "tooLarge", "internal error: more arrays than reserved for the sharing check.");
    }
    DataBlock& block = in.blocks[in.blockCount++];
    block.begin = reinterpret_cast<uintptr_t>(data);
    block.end = block.begin + count * elementBytes;
    block.index = index;
    block.cell = cell;
    // blockCount has already been advanced, so the first block gets sequence 0.
    block.sequence = in.blockCount - 1;
    block.written = written;
}

const mxArray* argument(const Intake& in, int index) {
    // No bounds check is made here: beginIntake has refused calls with fewer inputs than the table
    // lists, so an index within the table is valid.
    return in.prhs[index];
}

// Like describe, but without the trailing separator, because the text lands in the middle of a
// sentence that names two arrays.
void describeBlock(char* out, int size, const Intake& in, const DataBlock& block) {
    if (block.cell < 0) {
        std::snprintf(out, size, "argument %d (%s)", block.index + 1, argumentName(in, block.index));
    } else {
        std::snprintf(out, size, "argument %d (%s), cell %lld", block.index + 1, argumentName(in, block.index),
                      static_cast<long long>(block.cell + 1));
    }
}

[[noreturn]] void failShared(const Intake& in, const DataBlock& block, const DataBlock& other) {
    char first[256];
    char second[256];
    describeBlock(first, sizeof first, in, block);
    describeBlock(second, sizeof second, in, other);
    char message[kMessageSize];
    std::snprintf(message, sizeof message,
                  "%s shares its data with %s; every array this call writes must own its data "
                  "(allocate each one separately, not with repmat or by copying a variable).",
                  first, second);
    raise(in.function, "sharedData", message);
}

}  // namespace

void failArgument(const Intake& in, int index, const char* reason, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // failWith does not return, so callers may use the checked value straight after a failing test
    // without an else branch.
    failWith(in, index, -1, reason, format, args);
}

void failCell(const Intake& in, int index, int64_t cell, const char* reason, const char* format, ...) {
    va_list args;
    va_start(args, format);
    failWith(in, index, cell, reason, format, args);
}

void failCall(const Intake& in, const char* reason, const char* format, ...) {
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, kMessageSize, format, args);
    va_end(args);
    raise(in.function, reason, message);
}

namespace {

void checkWritable(const Intake& in, int index, const mxArray* array, int64_t cell);

// Reads a one-element argument as a double. Logical values need their own test since mxIsNumeric
// is false for them; integer classes are accepted and converted. NaN and infinity pass here and
// are left to the callers that forbid them.
double realScalar(const Intake& in, int index) {
    const mxArray* array = argument(in, index);
    const bool numericOrLogical = array != nullptr && (mxIsNumeric(array) || mxIsLogical(array));
    if (!numericOrLogical || mxIsSparse(array) || mxIsComplex(array) || mxGetNumberOfElements(array) != 1) {
        failArgument(in, index, "notScalar", "must be a real numeric scalar, got %s with %zu elements%s.",
                     className(array), array == nullptr ? static_cast<size_t>(0) : mxGetNumberOfElements(array),
                     array != nullptr && (mxIsSparse(array) || mxIsComplex(array)) ? " (sparse or complex)" : "");
    }
    return mxGetScalar(array);
}

double finiteScalar(const Intake& in, int index) {
    const double value = realScalar(in, index);
    if (!std::isfinite(value)) failArgument(in, index, "outOfRange", "must be finite, got %g.", value);
    return value;
}

double positiveScalar(const Intake& in, int index) {
    const double value = realScalar(in, index);
    // Written as a negated comparison so that NaN, for which value > 0.0 is false, is refused
    // along with zero and negative numbers.
    if (!(value > 0.0) || !std::isfinite(value)) {
        failArgument(in, index, "outOfRange", "must be finite and greater than 0, got %g.", value);
    }
    return value;
}

int32_t integerScalar(const Intake& in, int index, int64_t lo, int64_t hi) {
    const double value = realScalar(in, index);
    // The 32-bit test must come first, because roundArg yields a 32-bit integer and is evaluated
    // only for values that fit. The limits apply after rounding: with lo = 1, an input of 0.4
    // rounds to 0 and is refused.
    if (!roundsInto32Bits(value) || roundArg(value) < lo || roundArg(value) > hi) {
        failArgument(in, index, "outOfRange", "must round to an integer from %lld to %lld, got %.17g.",
                     static_cast<long long>(lo), static_cast<long long>(hi), value);
    }
    return roundArg(value);
}

// Checks class, size and, for written arrays, storage before handing out the data pointer.
// Elements beyond need are allowed, so a larger array than required passes.
const void* typedArray(Intake& in, int index, ArrayKind kind, int64_t need, Access access) {
    const mxArray* array = argument(in, index);
    if (!isKind(array, kind)) {
        failArgument(in, index, "wrongClass", "must be %s, got %s%s.", kindName(kind), className(array),
                     array != nullptr && (mxIsSparse(array) || mxIsComplex(array)) ? " (sparse or complex)" : "");
    }
    const size_t count = mxGetNumberOfElements(array);
    // The cast makes the comparison unsigned, so a negative need would look enormous; arrayData,
    // the caller, returns before this for anything below 1.
    if (static_cast<uint64_t>(need) > count) {
        failArgument(in, index, "tooSmall", "must have at least %lld elements, got %zu.", static_cast<long long>(need),
                     count);
    }
    // This has to come before registerBlock, which asks for the data: by then a compact array
    // would already have been replaced by its copy and could no longer be recognised.
    if (access == Access::Written && need > 0) checkWritable(in, index, array, -1);
    registerBlock(in, array, index, -1, bytesPerElement(kind), access == Access::Written);
    return mxGetData(array);
}

// Applies integerScalar's rule to the first count entries and names the first one that fails,
// counting from 1. With a count of 0 the values are not touched, so a null pointer is fine then.
void checkIntegerEntries(const Intake& in, int index, const double* values, int64_t count, int64_t lo, int64_t hi) {
    for (int64_t k = 0; k < count; ++k) {
        const double value = values[k];
        if (!roundsInto32Bits(value) || roundArg(value) < lo || roundArg(value) > hi) {
            failArgument(in, index, "outOfRange", "entry %lld must round to an integer from %lld to %lld, got %.17g.",
                         static_cast<long long>(k + 1), static_cast<long long>(lo), static_cast<long long>(hi), value);
        }
    }
}

}  // namespace

// Checks only the outer cell array: its class and that it has at least need cells. The contents of
// the cells are examined one by one in checkedCellData.
const mxArray* cellArgument(const Intake& in, int index, int64_t need) {
    const mxArray* array = argument(in, index);
    if (array == nullptr || !mxIsCell(array)) {
        failArgument(in, index, "wrongClass", "must be a cell array, got %s.", className(array));
    }
    const size_t count = mxGetNumberOfElements(array);
    if (static_cast<uint64_t>(need) > count) {
        failArgument(in, index, "tooSmall", "must have at least %lld cells, got %zu.", static_cast<long long>(need),
                     count);
    }
    return array;
}

namespace {
void* checkedCellData(Intake& in, int index, const mxArray* cells, int64_t cell, ArrayKind kind, int64_t need,
                      Access access, const mxArray* storageNames);
}  // namespace

namespace {

void checkWritableCell(const Intake& in, int index, const mxArray* array, int64_t cell, const mxArray* storageNames);

// cellData, with the host's storage names of the cells when they were asked
// for all at once (null: ask for this cell alone).
void* checkedCellData(Intake& in, int index, const mxArray* cells, int64_t cell, ArrayKind kind, int64_t need,
                      Access access, const mxArray* storageNames) {
    const mxArray* array = mxGetCell(cells, static_cast<mwIndex>(cell));
    if (need <= 0) return array == nullptr ? nullptr : mxGetData(array);
    if (array == nullptr) failCell(in, index, cell, "missingCell", "holds no array; expected %s.", kindName(kind));
    // Tested before the class, so that an empty cell is reported as missing: the usual empty array
    // is a double and would otherwise be called a wrong class for a single argument.
    if (mxGetNumberOfElements(array) == 0) {
        failCell(in, index, cell, "missingCell", "is empty; expected %s of at least %lld elements.", kindName(kind),
                 static_cast<long long>(need));
    }
    if (!isKind(array, kind)) {
        failCell(in, index, cell, "wrongClass", "must be %s, got %s%s.", kindName(kind), className(array),
                 mxIsSparse(array) || mxIsComplex(array) ? " (sparse or complex)" : "");
    }
    const size_t count = mxGetNumberOfElements(array);
    if (static_cast<uint64_t>(need) > count) {
        failCell(in, index, cell, "tooSmall", "must have at least %lld elements, got %zu.", static_cast<long long>(need),
                 count);
    }
    // As in typedArray, the storage question precedes registerBlock and mxGetData, since both of
    // the latter ask for the data.
    if (access == Access::Written) checkWritableCell(in, index, array, cell, storageNames);
    registerBlock(in, array, index, cell, bytesPerElement(kind), access == Access::Written);
    return mxGetData(array);
}

}  // namespace

namespace {
void reserveBlocks(Intake& in, int64_t count) {
    // At least one block is allocated, so the pointer is not null even for a count of 0; null is
    // how registerBlock and checkSharing recognise that no registry exists. Memory from mxCalloc
    // is also released by the host when an error ends the call.
    in.blocks = static_cast<DataBlock*>(mxCalloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(DataBlock)));
    in.blockCount = 0;
    in.blockCapacity = count;
}
}  // namespace

// Refuses the call when a written block overlaps any other registered block; blocks that are only
// read may overlap freely. It must run after the arrays are fetched, and it ends the registry's
// life, so a second call does nothing.
void checkSharing(Intake& in) {
    if (in.blocks == nullptr) return;
    DataBlock* blocks = in.blocks;
    // std::sort is not stable, so the sequence number settles equal starts and the error names the
    // two arrays in the same order each time.
    std::sort(blocks, blocks + in.blockCount,
              [](const DataBlock& a, const DataBlock& b) {
                  return a.begin != b.begin ? a.begin < b.begin : a.sequence < b.sequence;
              });
    // Sweep in address order, remembering the block reaching furthest so far,
    // and the written block reaching furthest: a block overlaps an earlier one
    // exactly when it starts before that earlier block's end.
    const DataBlock* furthest = nullptr;
    const DataBlock* furthestWritten = nullptr;
    for (int64_t k = 0; k < in.blockCount; ++k) {
        const DataBlock& block = blocks[k];
        // Two tests cover both orders. If the same array is passed twice and only the first is
        // written, the second block trips this test; if only the second is written, it trips the
        // next one.
        if (furthestWritten != nullptr && block.begin < furthestWritten->end) failShared(in, block, *furthestWritten);
        if (block.written && furthest != nullptr && block.begin < furthest->end) failShared(in, block, *furthest);
        // The furthest end matters, not the latest block. After reads at [0, 100) and [10, 20), a
        // write at [50, 60) misses the second but overlaps the first, which is still the one
        // remembered.
        if (furthest == nullptr || block.end > furthest->end) furthest = &block;
        if (block.written && (furthestWritten == nullptr || block.end > furthestWritten->end)) furthestWritten = &block;
    }
    mxFree(in.blocks);
    in.blocks = nullptr;
    in.blockCount = in.blockCapacity = 0;
}

// Multiplies sizes without wrapping: a factor of 0 or less gives 0, and a product too large for 64
// bits gives INT64_MAX. Used as a required element count, that limit exceeds what an array can
// hold, so the size check fails instead of passing on a wrapped small number.
int64_t checkedProduct(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    if (a > INT64_MAX / b) return INT64_MAX;
    return a * b;
}

// ---- Argument tables --------------------------------------------------------

const char* argumentName(const Intake& in, int index) {
    return (*in.table)[index].name;
}

namespace {

// Bytes of one element of a numeric or logical array, 0 for anything else.
size_t classBytes(const mxArray* array) {
    switch (mxGetClassID(array)) {
        case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
        case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
        case mxINT16_CLASS: case mxUINT16_CLASS: return 2;
        case mxINT8_CLASS: case mxUINT8_CLASS: case mxLOGICAL_CLASS: return 1;
        default: return 0;
    }
}

// ---- Writability ------------------------------------------------------------
// Octave hands a plug-in a full copy of an array it stores compactly, made
// when the data is first asked for; a write then never reaches the caller.
// The host's own name for an array's storage (Octave's typeinfo) tells a
// full array from a compact one, and is asked before the data is. A host
// without that function (MATLAB) keeps no such forms for a plug-in to see.

bool hostNamesStorage() {
    static int answer = -1;  // a fact of the process's host, asked once
    if (answer < 0) {
        mxArray* args[2] = {mxCreateString("OCTAVE_VERSION"), mxCreateString("builtin")};
        mxArray* result[1] = {nullptr};
        // exist answers 5 for a built-in function, which OCTAVE_VERSION is in Octave, while MATLAB
        // has no such function. The comparison leaves 0 or 1 in answer, so the interpreter is not
        // asked again.
        answer = mexCallMATLAB(1, result, 2, args, "exist") == 0 && result[0] != nullptr && mxGetScalar(result[0]) == 5;
        if (result[0] != nullptr) mxDestroyArray(result[0]);
        mxDestroyArray(args[0]);
        mxDestroyArray(args[1]);
    }
    return answer == 1;
}

// The host's name for the storage of `array`, into `name` ("" if none).
void storageName(const mxArray* array, char* name, size_t size) {
    name[0] = '\0';
    mxArray* args[1] = {const_cast<mxArray*>(array)};
    mxArray* result[1] = {nullptr};
    if (mexCallMATLAB(1, result, 1, args, "typeinfo") == 0 && result[0] != nullptr) {
        mxGetString(result[0], name, size);
    }
    if (result[0] != nullptr) mxDestroyArray(result[0]);
}

// Full arrays of the classes a plug-in writes.
bool isFullStorage(const char* name) {
    static const char* const kFull[] = {"matrix",       "scalar",       "float matrix",  "float scalar",
                                        "int32 matrix", "int32 scalar", "uint32 matrix", "uint32 scalar"};
    for (const char* full : kFull) {
        // The whole name must match. A substring test would let "diagonal matrix" through because
        // it contains "matrix".
        if (std::strcmp(name, full) == 0) return true;
    }
    return false;
}

[[noreturn]] void failNotWritable(const Intake& in, int index, int64_t cell, const char* storage) {
    // Here a substring is enough, so that variants such as "float diagonal matrix" get the same
    // advice as the plain form.
    const char* form = std::strstr(storage, "range") != nullptr         ? "a range (such as 1:n)"
                       : std::strstr(storage, "diagonal") != nullptr    ? "a diagonal matrix (such as eye(n))"
                       : std::strstr(storage, "permutation") != nullptr ? "a permutation matrix"
                       : std::strstr(storage, "lazy") != nullptr        ? "an index result kept lazily (such as find(...))"
                                                                        : nullptr;
    // The text takes three strings: a known form fills the first alone, giving "is a range (such
    // as 1:n), which ...", while an unknown one is spread over all three to put the host's own
    // name in parentheses.
    const char* text =
        "is %s%s%s, which the host hands to a plug-in only as a temporary copy, so the results written into it "
        "would be lost. Make it a full array first (x = full(x), or x = x + 0), or allocate it with zeros, ones or "
        "alloc_map_grid.";
    if (form != nullptr) {
        if (cell < 0) failArgument(in, index, "notWritable", text, form, "", "");
        failCell(in, index, cell, "notWritable", text, form, "", "");
    }
    if (cell < 0) failArgument(in, index, "notWritable", text, "stored in a compact form (", storage, ")");
    failCell(in, index, cell, "notWritable", text, "stored in a compact form (", storage, ")");
}

// The host's storage names of every cell of a cell array, in one call of the
// interpreter (a cell array of strings), or null when the host names none.
mxArray* cellStorageNames(const mxArray* cells) {
    if (!hostNamesStorage()) return nullptr;
    // With UniformOutput false, cellfun returns one string per cell in a cell array of the same
    // size. Entry 1 is the caller's own array, so it alone is not destroyed below.
    mxArray* args[4] = {mxCreateString("typeinfo"), const_cast<mxArray*>(cells), mxCreateString("UniformOutput"),
                        mxCreateLogicalScalar(false)};
    mxArray* result[1] = {nullptr};
    const int status = mexCallMATLAB(1, result, 4, args, "cellfun");
    mxDestroyArray(args[0]);
    mxDestroyArray(args[2]);
    mxDestroyArray(args[3]);
    // An answer of the wrong shape is dropped, and null makes checkWritableCell ask for each cell
    // separately, so the check is slower but not skipped.
    if (status != 0 || result[0] == nullptr || !mxIsCell(result[0]) ||
        mxGetNumberOfElements(result[0]) != mxGetNumberOfElements(cells)) {
        if (result[0] != nullptr) mxDestroyArray(result[0]);
        return nullptr;
    }
    return result[0];
}

void checkWritableCell(const Intake& in, int index, const mxArray* array, int64_t cell, const mxArray* storageNames) {
    if (storageNames == nullptr) {
        checkWritable(in, index, array, cell);
        return;
    }
    char storage[64] = "";
    mxGetString(mxGetCell(storageNames, static_cast<mwIndex>(cell)), storage, sizeof storage);
    if (!isFullStorage(storage)) failNotWritable(in, index, cell, storage);
}

void checkWritable(const Intake& in, int index, const mxArray* array, int64_t cell) {
    // On a host without storage names there is nothing to test, and the array passes.
    if (array == nullptr || !hostNamesStorage()) return;
    char storage[64];
    storageName(array, storage, sizeof storage);
    if (!isFullStorage(storage)) failNotWritable(in, index, cell, storage);
}

}  // namespace

void beginIntake(Intake& in, const ArgumentTable& table, int nlhs, int nrhs, const mxArray* prhs[]) {
    in = Intake{table.function, &table, nrhs, prhs, nullptr, 0, 0, {}};
    nameScratchOwner(table.function);
    // Tested after the Intake has been filled, because raising an error needs the function name
    // stored in it.
    if (nlhs > 0) {
        failCall(in, "tooManyOutputs", "returns no outputs; it writes its results into the arrays it is given.");
    }
    // Counting from 0, nrhs is also the index of the first missing argument: with 3 inputs given,
    // the name at index 3 belongs to the fourth.
    if (nrhs < table.count) {
        failCall(in, "notEnoughInputs", "expects %d input arguments, got %d; the first missing one is %s.",
                 table.count, nrhs, argumentName(in, nrhs < 0 ? 0 : nrhs));
    }
    applyCallEnvironment(in);
}

// Reads a scalar by the form its table entry declares; lo and hi matter only for the integer form.
// The result, already rounded in that form, is also kept in the Intake, so later checks can refer
// to it by index.
double readScalar(Intake& in, int index, int64_t lo, int64_t hi) {
    double value = 0.0;
    switch ((*in.table)[index].form) {
        case Form::IntegerScalar: value = integerScalar(in, index, lo, hi); break;
        case Form::RealScalar: value = realScalar(in, index); break;
        case Form::FiniteScalar: value = finiteScalar(in, index); break;
        case Form::PositiveScalar: value = positiveScalar(in, index); break;
        case Form::AboveZeroScalar:
            value = realScalar(in, index);
            // Unlike PositiveScalar, this form lets infinity through; NaN fails the comparison and
            // is refused.
            if (!(value > 0.0)) failArgument(in, index, "outOfRange", "must be greater than 0, got %g.", value);
            break;
        default: failCall(in, "tooLarge", "internal error: argument %d is not a scalar.", index + 1);
    }
    in.values[index] = value;
    return value;
}

// Sizes the registry and enters the scalars at once, as blocks that are only read. This lets
// checkSharing catch a scalar variable that shares its data with an array the call writes.
void reserveRegistry(Intake& in) {
    // One block for each array and scalar, one for each cell of a cell argument.
    const ArgumentTable& table = *in.table;
    int64_t capacity = 0;
    for (int k = 0; k < table.count; ++k) {
        const bool cells = table[k].form == Form::Cells;
        // An argument that should be a cell array but is not counts as 0 here; cellArgument
        // reports the wrong class later.
        capacity += cells ? (mxIsCell(in.prhs[k]) ? static_cast<int64_t>(mxGetNumberOfElements(in.prhs[k])) : 0) : 1;
    }
    reserveBlocks(in, capacity);
    for (int k = 0; k < table.count; ++k) {
        if (isScalarForm(table[k].form) && classBytes(in.prhs[k]) > 0) {
            registerBlock(in, in.prhs[k], k, -1, classBytes(in.prhs[k]), false);
        }
    }
}

void* arrayData(Intake& in, int index, int64_t need) {
    if (need <= 0) return nullptr;  // nothing of it is read or written
    const ArgumentInfo& a = (*in.table)[index];
    // The host passes inputs as const, but the call returns its results by writing into them, so
    // the const is removed here. For a written argument, typedArray has checked the storage first.
    return const_cast<void*>(typedArray(in, index, a.kind, need, a.access));
}

// Returns the values as given, unrounded; the check ensures that roundArg on the first count
// entries stays within lo and hi. A count of 0 yields null without looking at the argument.
const double* integerVector(Intake& in, int index, int64_t count, int64_t lo, int64_t hi) {
    const double* values = static_cast<const double*>(arrayData(in, index, count));
    checkIntegerEntries(in, index, values, count, lo, hi);
    return values;
}

int64_t cellsOfGrid(int32_t rows, int32_t columns, int64_t cellRows) {
    // This is the index of the last cell used, plus 1, not rows times columns. For 2 rows and 3
    // columns taken from a grid of 4 cell rows it gives 1 + 4 * 2 + 1 = 10, so the unused tail of
    // the last column may be absent.
    return (rows < 1 || columns < 1) ? 0 : (rows - 1) + checkedProduct(cellRows, columns - 1) + 1;
}

// Tells how many elements a cell in the given row must have: 0 for rows other than onlyRow when
// that is set, a fixed number when there are no extents, and otherwise the product of the row's
// two extents. The extents are rounded without a range check, so they must have been validated
// before.
int64_t CellNeed::of(int32_t row) const {
    if (onlyRow >= 0 && row != onlyRow) return 0;
    if (extentsX == nullptr) return each;
    const int32_t X = roundArg(extentsX[row]);
    const int32_t Y = roundArg(extentsY[row]);
    // The product is formed in 64 bits, since two valid extents such as 70000 by 70000 give
    // 4900000000, beyond a 32-bit integer.
    return (X < 1 || Y < 1) ? 0 : static_cast<int64_t>(X) * Y;
}

// Builds a table of data pointers for the rows by columns corner of a larger cell array. The need
// is worked out once per row, so the cells of a row share one size requirement.
void** gatherCells(Intake& in, int index, int32_t rows, int32_t columns, int64_t cellRows, const CellNeed& need) {
    const ArgumentInfo& a = (*in.table)[index];
    const int64_t cellCount = cellsOfGrid(rows, columns, cellRows);
    const mxArray* cells = cellArgument(in, index, cellCount);
    // Asked before any cell's data is: the host's first mxGetData of a
    // compact array replaces it by its full copy.
    mxArray* storageNames = (a.access == Access::Written && cellCount > 0) ? cellStorageNames(cells) : nullptr;
    void** table = scratchArray<void*>(static_cast<size_t>(checkedProduct(rows, columns)));
    for (int32_t i = 0; i < rows; ++i) {
        const int64_t n = need.of(i);
        for (int32_t j = 0; j < columns; ++j) {
            // Both grids run down the columns first but with different strides. With rows = 2 and
            // cellRows = 5, row 1 of column 2 is cell 1 + 5 * 2 = 11 in the host's array and entry
            // 1 + 2 * 2 = 5 in the table.
            const int64_t cell = i + cellRows * j;
            void*& entry = table[i + static_cast<int64_t>(rows) * j];
            if (n > 0) {
                entry = checkedCellData(in, index, cells, cell, a.kind, n, a.access, storageNames);
                continue;
            }
            // Nothing of this cell is read or written; it still may not share
            // data with a written cell.
            const mxArray* array = mxGetCell(cells, static_cast<mwIndex>(cell));
            if (array != nullptr && isKind(array, a.kind) && mxGetNumberOfElements(array) > 0) {
                // Asking for 1 element as Read registers the cell's whole block without demanding
                // writable storage. Absent, empty or differently typed cells are passed over
                // instead of failing, because the call does not use them.
                entry = checkedCellData(in, index, cells, cell, a.kind, 1, Access::Read, nullptr);
            }
        }
    }
    // Freed only after the loops, as checkWritableCell reads the names cell by cell.
    if (storageNames != nullptr) mxDestroyArray(storageNames);
    return table;
}

// Refuses limits whose neighbour table would need more entries than a 32-bit index can count or
// more bytes than can be addressed. By the message's formula, L = 2 and S = 1 give 5 * 3 = 15
// entries per orientation. The text continues after the argument's name, which the prefix
// supplies.
void checkNeighbourhood(const Intake& in, int index, int32_t O, int32_t L, int32_t S) {
    int64_t entries = 0;
    const int64_t bytes = neighbourTableBytes(O, L, S, &entries);
    if (entries > INT32_MAX || bytes > kAddressableBytes) {
        failArgument(in, index, "tooLarge",
                     "and orientationShiftLimit give a neighbourhood of (2L + 1)(2S + 1) = %lld entries per "
                     "orientation, more than a table can hold.",
                     static_cast<long long>(entries));
    }
}

void checkNondecreasing(const Intake& in, int index, const double* values, int64_t count) {
    for (int64_t j = 0; j < count; ++j) {
        // NaN needs its own test because comparisons with it are false: 1, NaN, 0 would otherwise
        // pass as nondecreasing.
        if (std::isnan(values[j])) {
            failArgument(in, index, "outOfRange", "entry %lld is NaN; the keys must be numbers.",
                         static_cast<long long>(j + 1));
        }
        // Equal neighbours are allowed. For 1, 3, 3, 2 the failure names entry 4 as below entry 3.
        if (j > 0 && values[j] < values[j - 1]) {
            failArgument(in, index, "outOfRange",
                         "must never decrease, but entry %lld (%.17g) is below entry %lld (%.17g).",
                         static_cast<long long>(j + 1), values[j], static_cast<long long>(j), values[j - 1]);
        }
    }
}

// Raises an argument error unless the condition holds. The message's values are evaluated by the
// caller even when it does, so they must be valid to compute in both cases.
void require(const Intake& in, int index, bool holds, const char* reason, const char* format, ...) {
    if (holds) return;
    va_list args;
    va_start(args, format);
    failWith(in, index, -1, reason, format, args);
}

// Rounds a single entry after checking only that it fits 32 bits; any narrower range is up to the
// caller. The label in what tells the user which quantity the entry stands for.
int32_t integerEntry(const Intake& in, int index, const double* values, int64_t entry, const char* what) {
    const double value = values[entry];
    if (!roundsInto32Bits(value)) {
        failArgument(in, index, "outOfRange", "entry %lld (%s) must be finite and round to a 32-bit integer, got %.17g.",
                     static_cast<long long>(entry + 1), what, value);
    }
    return roundArg(value);
}

// Makes sure that adding an earlier scalar to each entry stays within 32 bits. The scalar at
// shiftIndex must already have been read by readScalar, and the entries must already be known to
// round into 32 bits, as neither is tested here.
void checkShiftedEntries(const Intake& in, int index, const double* values, int64_t count, int shiftIndex) {
    const int32_t shift = static_cast<int32_t>(in.values[shiftIndex]);
    for (int64_t k = 0; k < count; ++k) {
        // The sum is taken in 64 bits so that it cannot overflow before the test: 2147483000 +
        // 1000 gives 2147484000, which is above 2147483647 and refused.
        const int64_t sum = static_cast<int64_t>(roundArg(values[k])) + shift;
        if (sum < INT32_MIN || sum > INT32_MAX) {
            failArgument(in, index, "outOfRange",
                         "entry %lld rounds to %d, which plus %s (argument %d) = %d gives %lld, beyond 32-bit "
                         "integers.",
                         static_cast<long long>(k + 1), roundArg(values[k]), argumentName(in, shiftIndex),
                         shiftIndex + 1, shift, static_cast<long long>(sum));
        }
    }
}
