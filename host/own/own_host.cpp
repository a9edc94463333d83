/*
 * Imitates part of the MEX API in memory, so that plug-ins can run without Octave or MATLAB.
 * Arrays have two kinds of owner: a Workspace keeps those a caller builds as arguments, while
 * those made through API calls sit in a set until mxDestroyArray or destroyHostArrays removes
 * them. Raw blocks from mxCalloc are recorded with their size, element size and sequence number,
 * on which mxFree, the allocation budget and the leftover check rely. Errors leave as a C++
 * exception. The registries are process-wide and unlocked, so one thread at a time may use them.
 */
#include "host/own/own_host.h"
#include "host/own/own_registry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <type_traits>

namespace ownhost {

std::map<void*, BlockRecord>& liveBlocks() {
    static std::map<void*, BlockRecord> blocks;
    return blocks;
}

// The number the next block will get. It rises with each mxCalloc and does not fall on mxFree, so
// the difference of two readings counts the allocations between them, freed ones included.
size_t& allocationSequence() {
    static size_t sequence = 0;
    return sequence;
}

size_t& liveByteCount() {
    static size_t bytes = 0;
    return bytes;
}

namespace {

std::set<mxArray*>& hostArrays() {
    static std::set<mxArray*> arrays;
    return arrays;
}

mxArray* hostArray(mxClassID classId, size_t rows, size_t columns) {
    mxArray* array = new mxArray();
    array->classId = classId;
    array->rows = rows;
    array->columns = columns;
    array->storage = std::make_shared<std::vector<unsigned char>>(rows * columns * elementSize(classId));
    hostArrays().insert(array);
    return array;
}

// Gives a type name in the style of Octave's typeinfo. A name set in storedAs wins, which lets an
// array pose as a compact form; otherwise class and element count decide, so a 1x1 double is
// "scalar" and a 1x2 one "matrix".
std::string storageName(const mxArray* array) {
    if (array == nullptr) return "";
    if (!array->storedAs.empty()) return array->storedAs;
    const bool one = array->rows * array->columns == 1;
    switch (array->classId) {
        case mxDOUBLE_CLASS: return one ? "scalar" : "matrix";
        case mxSINGLE_CLASS: return one ? "float scalar" : "float matrix";
        case mxINT32_CLASS: return one ? "int32 scalar" : "int32 matrix";
        case mxUINT32_CLASS: return one ? "uint32 scalar" : "uint32 matrix";
        case mxLOGICAL_CLASS: return "bool matrix";
        case mxCHAR_CLASS: return "string";
        case mxCELL_CLASS: return "cell";
        case mxSTRUCT_CLASS: return "struct";
        default: return "integer matrix";
    }
}

// Each 16-bit character is cut to its low byte, so codes above 255 do not survive. Null and
// non-char arrays give no text.
std::string textOf(const mxArray* array) {
    std::string text;
    if (array == nullptr || array->classId != mxCHAR_CLASS || array->storage == nullptr) return text;
    const uint16_t* chars = reinterpret_cast<const uint16_t*>(array->storage->data());
    for (size_t k = 0; k < array->rows * array->columns; ++k) text.push_back(static_cast<char>(chars[k]));
    return text;
}

size_t& budgetBytes() {
    static size_t budget = SIZE_MAX;
    return budget;
}

}  // namespace

size_t elementSize(mxClassID classId) {
    switch (classId) {
        case mxDOUBLE_CLASS:
        case mxINT64_CLASS:
        case mxUINT64_CLASS:
            return 8;
        case mxSINGLE_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS:
            return 4;
        case mxINT16_CLASS:
        case mxUINT16_CLASS:
        case mxCHAR_CLASS:
            return 2;
        case mxINT8_CLASS:
        case mxUINT8_CLASS:
        case mxLOGICAL_CLASS:
            return 1;
        default:
            return sizeof(void*);
    }
}

mxArray* Workspace::numeric(mxClassID classId, size_t rows, size_t columns) {
    auto array = std::make_unique<mxArray>();
    array->classId = classId;
    array->rows = rows;
    array->columns = columns;
    array->storage = std::make_shared<std::vector<unsigned char>>(rows * columns * elementSize(classId));
    arrays_.push_back(std::move(array));
    return arrays_.back().get();
}

// Cells start as null pointers and storage is left unset, so mxGetData of a cell array gives null.
mxArray* Workspace::cell(size_t rows, size_t columns) {
    auto array = std::make_unique<mxArray>();
    array->classId = mxCELL_CLASS;
    array->rows = rows;
    array->columns = columns;
    array->cells.assign(rows * columns, nullptr);
    arrays_.push_back(std::move(array));
    return arrays_.back().get();
}

// Copies the header but shares the storage, so unless storedAs is set a write through either array
// shows in the other. This is how two arguments can be made to hold the same data.
mxArray* Workspace::sharedCopy(const mxArray* source) {
    arrays_.push_back(std::make_unique<mxArray>(*source));
    return arrays_.back().get();
}

mxArray* Workspace::scalar(double value, mxClassID classId) {
    mxArray* array = numeric(classId, 1, 1);
    switch (classId) {
        case mxDOUBLE_CLASS: *dataOf<double>(array) = value; break;
        case mxSINGLE_CLASS: *dataOf<float>(array) = static_cast<float>(value); break;
        case mxINT32_CLASS: *dataOf<int32_t>(array) = static_cast<int32_t>(value); break;
        case mxUINT32_CLASS: *dataOf<uint32_t>(array) = static_cast<uint32_t>(value); break;
        case mxINT8_CLASS: *dataOf<int8_t>(array) = static_cast<int8_t>(value); break;
        case mxUINT8_CLASS: *dataOf<uint8_t>(array) = static_cast<uint8_t>(value); break;
        case mxLOGICAL_CLASS: *dataOf<uint8_t>(array) = value != 0; break;
        case mxINT16_CLASS: *dataOf<int16_t>(array) = static_cast<int16_t>(value); break;
        case mxUINT16_CLASS: case mxCHAR_CLASS: *dataOf<uint16_t>(array) = static_cast<uint16_t>(value); break;
        case mxINT64_CLASS: *dataOf<int64_t>(array) = static_cast<int64_t>(value); break;
        case mxUINT64_CLASS: *dataOf<uint64_t>(array) = static_cast<uint64_t>(value); break;
        default: break;
    }
    return array;
}

mxArray* Workspace::doubles(const std::vector<double>& values) {
    mxArray* array = numeric(mxDOUBLE_CLASS, values.size(), 1);
    std::copy(values.begin(), values.end(), dataOf<double>(array));
    return array;
}

mxArray* Workspace::singles(size_t rows, size_t columns, const std::vector<float>& values) {
    mxArray* array = numeric(mxSINGLE_CLASS, rows, columns);
    // The shorter length counts: in a 2 x 3 array, four values leave the last two elements zero,
    // and of eight values the last two are dropped.
    std::copy(values.begin(), values.begin() + std::min(values.size(), rows * columns), dataOf<float>(array));
    return array;
}

// Stores a bare pointer without taking ownership, so the value must outlive its use through the
// cell array. An index past the end throws std::out_of_range.
void Workspace::setCell(mxArray* cellArray, size_t index, mxArray* value) {
    cellArray->cells.at(index) = value;
}

size_t hostArrayCount() {
    return hostArrays().size();
}

void destroyHostArrays() {
    // Does not descend into cells: the names that mexCallMATLAB puts in a cell array are in this
    // set themselves and would otherwise be deleted twice.
    for (mxArray* array : hostArrays()) delete array;
    hostArrays().clear();
}

size_t liveBlockCount() {
    return liveBlocks().size();
}

size_t liveBytes() {
    return liveByteCount();
}

// Limits the total of live bytes, not a single request. With a budget below what is already live,
// even a request for zero bytes fails until enough is freed or the budget is raised.
void setAllocationBudget(size_t bytes) {
    budgetBytes() = bytes;
}

size_t allocationBudget() {
    return budgetBytes();
}

// Judges what a call left behind, allowing for the pointer tables that gatherCells leaves to the
// host: at most one block per cell argument, each with pointer-sized elements and no more entries
// than the largest cell argument has cells. With cell arguments of 6 and 4 cells and 8-byte
// pointers, two blocks of 48 bytes pass, while one of 56 bytes has 7 entries and is reported.
std::string leftoverFault(const CallOutcome& outcome) {
    char text[256];
    if (outcome.liveBlocksAfter != outcome.liveBlocksBefore) {
        std::snprintf(text, sizeof text, "%zu blocks were live before the call and %zu after the host's reclaim",
                      outcome.liveBlocksBefore, outcome.liveBlocksAfter);
        return text;
    }
    // An error can interrupt a plug-in before it frees its scratch memory, so the leftovers of a
    // raised call are not judged; the balance of live blocks above still is.
    if (outcome.raised) return "";
    size_t cellArguments = 0;
    size_t mostCells = 0;
    for (const mxArray* arg : outcome.args) {
        if (arg != nullptr && arg->classId == mxCELL_CLASS) {
            ++cellArguments;
            mostCells = std::max(mostCells, arg->cells.size());
        }
    }
    const CallReport& report = outcome.report;
    if (report.leftoverBytes.size() > cellArguments) {
        std::snprintf(text, sizeof text, "the call left %zu blocks but has only %zu cell arguments",
                      report.leftoverBytes.size(), cellArguments);
        return text;
    }
    for (size_t k = 0; k < report.leftoverBytes.size(); ++k) {
        const size_t bytes = report.leftoverBytes[k];
        const size_t elementSize = report.leftoverElementSizes[k];
        if (elementSize != sizeof(void*) || bytes / sizeof(void*) > mostCells) {
            std::snprintf(text, sizeof text,
                          "the call left block %zu of %zu bytes in elements of %zu bytes, which is no pointer "
                          "table of a cell argument (largest: %zu cells)",
                          k + 1, bytes, elementSize, mostCells);
            return text;
        }
    }
    return "";
}

}  // namespace ownhost

using ownhost::elementSize;

extern "C" {

double mxGetScalar(const mxArray* array) {
    if (array == nullptr || array->storage == nullptr || array->storage->empty()) return 0.0;
    const void* data = array->storage->data();
    switch (array->classId) {
        case mxDOUBLE_CLASS: return *static_cast<const double*>(data);
        case mxSINGLE_CLASS: return *static_cast<const float*>(data);
        case mxINT8_CLASS: return *static_cast<const int8_t*>(data);
        case mxUINT8_CLASS: case mxLOGICAL_CLASS: return *static_cast<const uint8_t*>(data);
        case mxINT16_CLASS: return *static_cast<const int16_t*>(data);
        case mxUINT16_CLASS: case mxCHAR_CLASS: return *static_cast<const uint16_t*>(data);
        case mxINT32_CLASS: return *static_cast<const int32_t*>(data);
        case mxUINT32_CLASS: return *static_cast<const uint32_t*>(data);
        case mxINT64_CLASS: return static_cast<double>(*static_cast<const int64_t*>(data));
        case mxUINT64_CLASS: return static_cast<double>(*static_cast<const uint64_t*>(data));
        default: return 0.0;
    }
}

void* mxGetData(const mxArray* array) {
    if (array == nullptr || array->storage == nullptr) return nullptr;
    if (array->storage->empty()) return nullptr;
    if (array->storedAs.empty()) return array->storage->data();
    // The copy is made once and kept, so repeated calls return the same pointer. Writes land in
    // the copy and do not reach storage, which imitates a host that expands a compact array for
    // the call.
    if (array->temporary == nullptr) array->temporary = std::make_shared<std::vector<unsigned char>>(*array->storage);
    return array->temporary->data();
}

double* mxGetPr(const mxArray* array) {
#if defined(KERNELS_OWN_HOST_MATLAB_API)
    // The interleaved-complex API keeps mxGetPr for real double arrays; the
    // data of any other array is read with mxGetData or a typed getter.
    if (array == nullptr || array->classId != mxDOUBLE_CLASS || array->complex) {
        mexErrMsgIdAndTxt("ownhost:mxGetPrNotRealDouble", "mxGetPr of an array that is not real double.");
    }
#endif
    return static_cast<double*>(mxGetData(array));
}

mxArray* mxGetCell(const mxArray* array, mwIndex index) {
    // In the Octave mode mwIndex is signed: a negative index holds no cell.
    const bool negative = std::is_signed<mwIndex>::value && static_cast<int64_t>(index) < 0;
    if (array == nullptr || array->classId != mxCELL_CLASS || negative ||
        static_cast<size_t>(index) >= array->cells.size()) {
        return nullptr;
    }
    return array->cells[static_cast<size_t>(index)];
}

size_t mxGetNumberOfElements(const mxArray* array) {
    return array == nullptr ? 0 : array->rows * array->columns;
}

mxClassID mxGetClassID(const mxArray* array) {
    return array == nullptr ? mxUNKNOWN_CLASS : array->classId;
}

bool mxIsCell(const mxArray* array) {
    return mxGetClassID(array) == mxCELL_CLASS;
}

bool mxIsNumeric(const mxArray* array) {
    const mxClassID id = mxGetClassID(array);
    return id >= mxDOUBLE_CLASS && id <= mxUINT64_CLASS;
}

bool mxIsLogical(const mxArray* array) {
    return mxGetClassID(array) == mxLOGICAL_CLASS;
}

bool mxIsSparse(const mxArray* array) {
    return array != nullptr && array->sparse;
}

bool mxIsComplex(const mxArray* array) {
    return array != nullptr && array->complex;
}

void* mxCalloc(size_t count, size_t size) {
    // Like the real hosts, a request that cannot be met is an error, not null.
    if (size != 0 && count > SIZE_MAX / size) {
        mexErrMsgIdAndTxt("ownhost:outOfMemory", "Out of memory: %zu blocks of %zu bytes.", count, size);
    }
    const size_t bytes = count * size;
    const size_t live = ownhost::liveByteCount();
    const size_t budget = ownhost::allocationBudget();
    // Testing live > budget first keeps budget - live from wrapping round. With a budget of 100
    // and 60 bytes live, 40 more are granted and 41 refused.
    if (live > budget || bytes > budget - live) {
        mexErrMsgIdAndTxt("ownhost:outOfMemory", "Out of memory: %zu bytes requested, %zu of %zu in use.", bytes,
                          live, budget);
    }
    // A zero-byte request still gets a distinct block that can be freed, though it is recorded and
    // budgeted as 0 bytes.
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block == nullptr) mexErrMsgIdAndTxt("ownhost:outOfMemory", "Out of memory: %zu bytes.", bytes);
    ownhost::liveBlocks()[block] = {bytes, ownhost::allocationSequence()++, size};
    ownhost::liveByteCount() += bytes;
    return block;
}

// The block is recorded with an element size of 1, so leftoverFault does not accept it as a
// pointer table. It comes zeroed, which a real mxMalloc does not promise.
void* mxMalloc(size_t bytes) {
    return mxCalloc(bytes, 1);
}

void mxFree(void* block) {
    if (block == nullptr) return;
    auto& blocks = ownhost::liveBlocks();
    auto found = blocks.find(block);
    // Catches a second free too, since the first removed the record. Aborting, unlike an
    // exception, cannot be swallowed by a catch block.
    if (found == blocks.end()) {
        std::fprintf(stderr, "ownhost: mxFree of a block that mxCalloc did not return\n");
        std::abort();
    }
    ownhost::liveByteCount() -= found->second.bytes;
    blocks.erase(found);
    std::free(block);
}

namespace {
void (*atExitFunction)(void) = nullptr;
}

int mexAtExit(void (*function)(void)) {
    atExitFunction = function;
    return 0;
}

// Must not return, because callers such as mxCalloc carry on below it as if their check had
// passed. Throwing runs destructors on the way out, which a real host may not do. Text beyond 2047
// characters is cut.
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...) {
    char message[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw ownhost::MexError(identifier, message);
}

}  // extern "C"

extern "C" {

mxArray* mxCreateString(const char* text) {
    const size_t length = std::strlen(text);
    mxArray* array = ownhost::hostArray(mxCHAR_CLASS, 1, length);
    uint16_t* chars = reinterpret_cast<uint16_t*>(array->storage->data());
    for (size_t k = 0; k < length; ++k) chars[k] = static_cast<unsigned char>(text[k]);
    return array;
}

// Returns 0 only when the whole text fits with its terminator: "hello" with size 4 gives "hel" and
// 1, with size 6 all of it and 0. Size 0 leaves early, before size - 1 could wrap.
int mxGetString(const mxArray* array, char* buffer, mwSize size) {
    if (size == 0) return 1;
    const std::string text = ownhost::textOf(array);
    const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return (array == nullptr || array->classId != mxCHAR_CLASS || copied < text.size()) ? 1 : 0;
}

mxArray* mxCreateLogicalScalar(bool value) {
    mxArray* array = ownhost::hostArray(mxLOGICAL_CLASS, 1, 1);
    *ownhost::dataOf<uint8_t>(array) = value ? 1 : 0;
    return array;
}

void mxDestroyArray(mxArray* array) {
    // Only arrays in the set are deleted. Null and arrays owned by a Workspace stop here, so the
    // recursion below leaves Workspace values held in a cell array alone.
    if (ownhost::hostArrays().erase(array) == 0) return;
    for (mxArray* cell : array->cells) mxDestroyArray(cell);
    delete array;
}

int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* functionName) {
    const std::string name = functionName;
    if (name == "exist" && nlhs == 1 && nrhs == 2) {
        // Octave's exist gives 5 for a built-in function, so a caller that probes this way takes
        // this host for Octave.
        const bool octave = ownhost::textOf(prhs[0]) == "OCTAVE_VERSION" && ownhost::textOf(prhs[1]) == "builtin";
        plhs[0] = ownhost::hostArray(mxDOUBLE_CLASS, 1, 1);
        *ownhost::dataOf<double>(plhs[0]) = octave ? 5.0 : 0.0;
        return 0;
    }
    if (name == "typeinfo" && nlhs == 1 && nrhs == 1) {
        plhs[0] = mxCreateString(ownhost::storageName(prhs[0]).c_str());
        return 0;
    }
    // Names the storage of all cells in one call, in a cell array of the same shape. Each name is
    // a host array of its own, released with the result or by destroyHostArrays.
    if (name == "cellfun" && nlhs == 1 && nrhs == 4 && ownhost::textOf(prhs[0]) == "typeinfo" &&
        mxIsCell(prhs[1]) && ownhost::textOf(prhs[2]) == "UniformOutput" && mxGetScalar(prhs[3]) == 0) {
        mxArray* names = ownhost::hostArray(mxCELL_CLASS, prhs[1]->rows, prhs[1]->columns);
        names->storage = nullptr;
        names->cells.resize(prhs[1]->cells.size());
        for (size_t k = 0; k < names->cells.size(); ++k) {
            names->cells[k] = mxCreateString(ownhost::storageName(prhs[1]->cells[k]).c_str());
        }
        plhs[0] = names;
        return 0;
    }
    mexErrMsgIdAndTxt("ownhost:undefinedFunction", "the own host has no function '%s' for %d inputs", functionName,
                      nrhs);
    return 1;
}

}  // extern "C"
void ownhost::clearMex() {
    void (*function)(void) = atExitFunction;
    // Cleared before the call, so a registered function runs once however often clearMex is
    // called, and a registration it makes itself is kept for the next time.
    atExitFunction = nullptr;
    if (function != nullptr) function();
}
