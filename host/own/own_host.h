#pragma once
// The project's own small host: just the MEX operations the adapters and the
// scratch allocator use, written for the C++ tests and fuzzers. It models
// arrays of every numeric class, logical, char, cells (whose elements may hold
// no array, like MATLAB's unassigned cells), sparse and complex flags, and data
// blocks shared between arrays. mxCalloc blocks are recorded so that a test
// can see what a call left behind; errors become a C++ exception.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The index types of the host the tests stand in for. By default Octave's:
// mwSize and mwIndex are the signed int64_t. KERNELS_OWN_HOST_MATLAB_API
// models MATLAB's interleaved-complex API (what mex -R2018a builds against):
// mwSize and mwIndex are the unsigned size_t, MX_HAS_INTERLEAVED_COMPLEX is
// 1, and mxGetPr takes real double arrays only, as MATLAB's does there. The
// C++ tests run in both modes, so that a signedness mistake in the adapters
// shows up here and not on a user's host.
#if defined(KERNELS_OWN_HOST_MATLAB_API)
typedef size_t mwSize;
typedef size_t mwIndex;
#define MX_HAS_INTERLEAVED_COMPLEX 1
#else
typedef int64_t mwSize;
typedef int64_t mwIndex;
#endif

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

struct mxArray {
    mxClassID classId = mxDOUBLE_CLASS;
    size_t rows = 0;
    size_t columns = 0;
    bool sparse = false;
    bool complex = false;
    std::shared_ptr<std::vector<unsigned char>> storage;  // shared by arrays that share data
    std::vector<mxArray*> cells;                          // cell arrays: null where unassigned
    // A compact storage form, as Octave keeps ranges, diagonal matrices and
    // the like ("double_range", "diagonal matrix", ...; empty: a full array).
    // Such an array hands out its data as a temporary copy, made at the first
    // mxGetData, so writes through it never reach `storage`.
    std::string storedAs;
    mutable std::shared_ptr<std::vector<unsigned char>> temporary;
};

extern "C" {
double mxGetScalar(const mxArray* array);
void* mxGetData(const mxArray* array);
double* mxGetPr(const mxArray* array);
mxArray* mxGetCell(const mxArray* array, mwIndex index);
size_t mxGetNumberOfElements(const mxArray* array);
mxClassID mxGetClassID(const mxArray* array);
bool mxIsCell(const mxArray* array);
bool mxIsNumeric(const mxArray* array);
bool mxIsLogical(const mxArray* array);
bool mxIsSparse(const mxArray* array);
bool mxIsComplex(const mxArray* array);
void* mxCalloc(size_t count, size_t elementSize);
void* mxMalloc(size_t bytes);  // recorded as mxCalloc(bytes, 1) is (and zero-filled here)
void mxFree(void* block);
void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...);
// Interpreter calls, as far as the intake uses them: exist (the own host
// answers as Octave does for exist("OCTAVE_VERSION", "builtin")), typeinfo
// (the storage name of an array) and cellfun("typeinfo", C, "UniformOutput",
// false). Arrays they return are the host's, freed by
// mxDestroyArray or at the end of the call.
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* functionName);
mxArray* mxCreateString(const char* text);
mxArray* mxCreateLogicalScalar(bool value);
int mxGetString(const mxArray* array, char* buffer, mwSize size);
void mxDestroyArray(mxArray* array);
// Registers the function that clearMex() runs, as a host runs it when it
// unloads the plug-in; a later registration replaces it. Returns 0.
int mexAtExit(void (*function)(void));
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
}

namespace ownhost {

// What mexErrMsgIdAndTxt raises.
struct MexError : std::runtime_error {
    MexError(std::string id, const std::string& message) : std::runtime_error(message), identifier(std::move(id)) {}
    std::string identifier;
};

size_t elementSize(mxClassID classId);

// Owns the arrays a test builds; every array lives as long as the workspace.
class Workspace {
public:
    mxArray* numeric(mxClassID classId, size_t rows, size_t columns);
    mxArray* cell(size_t rows, size_t columns);
    // A second array with the same data block, as a host makes for b = a.
    mxArray* sharedCopy(const mxArray* array);
    mxArray* scalar(double value, mxClassID classId = mxDOUBLE_CLASS);
    mxArray* doubles(const std::vector<double>& values);
    mxArray* singles(size_t rows, size_t columns, const std::vector<float>& values);
    void setCell(mxArray* cellArray, size_t index, mxArray* value);

private:
    std::vector<std::unique_ptr<mxArray>> arrays_;
};

template <class T>
T* dataOf(const mxArray* array) {
    return static_cast<T*>(mxGetData(array));
}

// One call of the plug-in's mexFunction as the host makes it: blocks that the
// call leaves allocated are reclaimed afterwards, also when it raised an error
// (which is rethrown). The report lists the sizes of the reclaimed blocks.
struct CallReport {
    size_t blocksAllocated = 0;
    std::vector<size_t> leftoverBytes;  // blocks the call did not free, in allocation order
    std::vector<size_t> leftoverElementSizes;  // their mxCalloc element sizes, in the same order
};
CallReport callMex(int nlhs, const std::vector<const mxArray*>& args);

// Arrays the host itself made (mxCreateString, mexCallMATLAB) and not yet
// destroyed; the call driver destroys what a call leaves.
size_t hostArrayCount();
void destroyHostArrays();

// Blocks from mxCalloc not yet freed, across calls and outside of them, and
// the bytes they hold.
size_t liveBlockCount();
size_t liveBytes();

// Allocation budget: an mxCalloc that would take the live bytes past it
// raises ownhost:outOfMemory, as a real host does when memory runs out, so
// that a huge but valid request ends the call quickly instead of swapping.
// The default is no budget (SIZE_MAX).
void setAllocationBudget(size_t bytes);
size_t allocationBudget();

// What an observer learns of each callMex: the call, its report, whether it
// raised and the MexError if that is what it raised, and the live blocks
// before the call and after the reclaim.
struct CallOutcome {
    int nlhs;
    const std::vector<const mxArray*>& args;
    const CallReport& report;
    bool raised;
    const MexError* error;
    size_t liveBlocksBefore;
    size_t liveBlocksAfter;
};
typedef void (*CallObserver)(const CallOutcome& outcome);
// Observers run after every callMex, in the order they were added (tests use
// them to check every call's memory; the fuzz build records seed calls).
void addCallObserver(CallObserver observer);

// What is wrong with the blocks a call left, or "" if nothing. A call that
// returned normally may leave only the pointer tables its adapter gathered
// from cell arguments: blocks of pointer-sized elements, at most one per cell
// argument, none with more entries than the largest cell argument has cells.
// Whether it returned or raised, the host's reclaim must leave exactly the
// blocks that were live before the call.
std::string leftoverFault(const CallOutcome& outcome);

// What `clear mex` does to a plug-in, as far as the plug-in can tell: runs
// the function it registered with mexAtExit, once.
void clearMex();

}  // namespace ownhost
