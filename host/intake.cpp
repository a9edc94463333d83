#include "host/intake.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/round_arg.h"
#include "host/call_environment.h"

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
    mexErrMsgIdAndTxt(identifier, "%s", message);
    // mexErrMsgIdAndTxt does not return; this keeps [[noreturn]] honest.
    std::abort();
}

// "argument 7 (responseMaps)" or "argument 7 (responseMaps), cell 3"
int describe(char* out, int size, const Intake& in, int index, int64_t cell) {
    if (cell < 0) return std::snprintf(out, size, "argument %d (%s) ", index + 1, in.names[index]);
    return std::snprintf(out, size, "argument %d (%s), cell %lld, ", index + 1, in.names[index],
                         static_cast<long long>(cell + 1));
}

[[noreturn]] void failWith(const Intake& in, int index, int64_t cell, const char* reason, const char* format,
                           va_list args) {
    char message[kMessageSize];
    int used = describe(message, kMessageSize, in, index, cell);
    if (used < 0 || used >= kMessageSize) used = 0;
    std::vsnprintf(message + used, kMessageSize - used, format, args);
    raise(in.function, reason, message);
}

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
    if (array == nullptr || mxIsSparse(array) || mxIsComplex(array)) return false;
    const mxClassID id = mxGetClassID(array);
    switch (kind) {
        case ArrayKind::Double: return id == mxDOUBLE_CLASS;
        case ArrayKind::Single: return id == mxSINGLE_CLASS;
        case ArrayKind::FourByte: return id == mxSINGLE_CLASS || id == mxINT32_CLASS || id == mxUINT32_CLASS;
    }
    return false;
}

size_t bytesPerElement(ArrayKind kind) {
    return kind == ArrayKind::Double ? 8 : 4;
}

void registerBlock(Intake& in, const mxArray* array, int index, int64_t cell, size_t elementBytes, bool written) {
    if (in.blocks == nullptr) return;
    const size_t count = mxGetNumberOfElements(array);
    const void* data = mxGetData(array);
    if (count == 0 || data == nullptr) return;  // empty arrays hold no data to share
    if (in.blockCount >= in.blockCapacity) {
        failCall(in, "tooLarge", "internal error: more arrays than reserved for the sharing check.");
    }
    DataBlock& block = in.blocks[in.blockCount++];
    block.begin = reinterpret_cast<uintptr_t>(data);
    block.end = block.begin + count * elementBytes;
    block.index = index;
    block.cell = cell;
    block.sequence = in.blockCount - 1;
    block.written = written;
}

const mxArray* argument(const Intake& in, int index) {
    return in.prhs[index];
}

void describeBlock(char* out, int size, const Intake& in, const DataBlock& block) {
    if (block.cell < 0) {
        std::snprintf(out, size, "argument %d (%s)", block.index + 1, in.names[block.index]);
    } else {
        std::snprintf(out, size, "argument %d (%s), cell %lld", block.index + 1, in.names[block.index],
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

Intake beginIntake(const char* function, const char* const* names, int argumentCount, int nlhs, int nrhs,
                   const mxArray* prhs[]) {
    Intake in = {function, names, nrhs, prhs, nullptr, 0, 0};
    if (nlhs > 0) {
        failCall(in, "tooManyOutputs",
                 "returns no outputs; it writes its results into the arrays it is given.");
    }
    if (nrhs < argumentCount) {
        failCall(in, "notEnoughInputs", "expects %d input arguments, got %d; the first missing one is %s.",
                 argumentCount, nrhs, names[nrhs < 0 ? 0 : nrhs]);
    }
    applyCallEnvironment(in);
    return in;
}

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
    if (!(value > 0.0) || !std::isfinite(value)) {
        failArgument(in, index, "outOfRange", "must be finite and greater than 0, got %g.", value);
    }
    return value;
}

int32_t integerScalar(const Intake& in, int index, int64_t lo, int64_t hi) {
    const double value = realScalar(in, index);
    if (!roundsInto32Bits(value) || roundArg(value) < lo || roundArg(value) > hi) {
        failArgument(in, index, "outOfRange", "must round to an integer from %lld to %lld, got %.17g.",
                     static_cast<long long>(lo), static_cast<long long>(hi), value);
    }
    return roundArg(value);
}

const void* typedArray(Intake& in, int index, ArrayKind kind, int64_t need, Access access) {
    const mxArray* array = argument(in, index);
    if (!isKind(array, kind)) {
        failArgument(in, index, "wrongClass", "must be %s, got %s%s.", kindName(kind), className(array),
                     array != nullptr && (mxIsSparse(array) || mxIsComplex(array)) ? " (sparse or complex)" : "");
    }
    const size_t count = mxGetNumberOfElements(array);
    if (static_cast<uint64_t>(need) > count) {
        failArgument(in, index, "tooSmall", "must have at least %lld elements, got %zu.", static_cast<long long>(need),
                     count);
    }
    registerBlock(in, array, index, -1, bytesPerElement(kind), access == Access::Written);
    return mxGetData(array);
}

const double* doubleArray(Intake& in, int index, int64_t need, Access access) {
    return static_cast<const double*>(typedArray(in, index, ArrayKind::Double, need, access));
}

double* writableDoubleArray(Intake& in, int index, int64_t need) {
    return static_cast<double*>(const_cast<void*>(typedArray(in, index, ArrayKind::Double, need, Access::Written)));
}

void checkIntegerEntries(const Intake& in, int index, const double* values, int64_t count, int64_t lo, int64_t hi) {
    for (int64_t k = 0; k < count; ++k) {
        const double value = values[k];
        if (!roundsInto32Bits(value) || roundArg(value) < lo || roundArg(value) > hi) {
            failArgument(in, index, "outOfRange", "entry %lld must round to an integer from %lld to %lld, got %.17g.",
                         static_cast<long long>(k + 1), static_cast<long long>(lo), static_cast<long long>(hi), value);
        }
    }
}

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

void* cellData(Intake& in, int index, const mxArray* cells, int64_t cell, ArrayKind kind, int64_t need,
               Access access) {
    const mxArray* array = mxGetCell(cells, static_cast<mwIndex>(cell));
    if (need <= 0) return array == nullptr ? nullptr : mxGetData(array);
    if (array == nullptr) failCell(in, index, cell, "missingCell", "holds no array; expected %s.", kindName(kind));
    if (!isKind(array, kind)) {
        failCell(in, index, cell, "wrongClass", "must be %s, got %s%s.", kindName(kind), className(array),
                 mxIsSparse(array) || mxIsComplex(array) ? " (sparse or complex)" : "");
    }
    const size_t count = mxGetNumberOfElements(array);
    if (static_cast<uint64_t>(need) > count) {
        failCell(in, index, cell, "tooSmall", "must have at least %lld elements, got %zu.", static_cast<long long>(need),
                 count);
    }
    registerBlock(in, array, index, cell, bytesPerElement(kind), access == Access::Written);
    return mxGetData(array);
}

void reserveBlocks(Intake& in, int64_t count) {
    in.blocks = static_cast<DataBlock*>(mxCalloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(DataBlock)));
    in.blockCount = 0;
    in.blockCapacity = count;
}

void checkSharing(Intake& in) {
    if (in.blocks == nullptr) return;
    DataBlock* blocks = in.blocks;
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
        if (furthestWritten != nullptr && block.begin < furthestWritten->end) failShared(in, block, *furthestWritten);
        if (block.written && furthest != nullptr && block.begin < furthest->end) failShared(in, block, *furthest);
        if (furthest == nullptr || block.end > furthest->end) furthest = &block;
        if (block.written && (furthestWritten == nullptr || block.end > furthestWritten->end)) furthestWritten = &block;
    }
    mxFree(in.blocks);
    in.blocks = nullptr;
    in.blockCount = in.blockCapacity = 0;
}

int64_t checkedProduct(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    if (a > INT64_MAX / b) return INT64_MAX;
    return a * b;
}
