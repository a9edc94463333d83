#pragma once
// Fuzz inputs as argument lists of the own host. decodeCall turns any bytes
// into a bounded argument list (it never fails: missing bytes read as 0);
// encodeCall writes an argument list so that decodeCall reads back the same
// arguments, which is how calls made by the tests become seed inputs.
//
// Layout: one byte argument count, one byte nlhs (low two bits), then one
// node per argument. A node starts with a tag byte:
//   bits 0-3  kind: 0 double, 1 single, 2 int32, 3 uint32, 4 logical, 5 char,
//             6 int8, 7 uint8, 8 int16, 9 uint16, 10 int64, 11 uint64,
//             12 cell, 13 the same handle as an earlier node, 14 a second
//             handle on an earlier node's data (b = a), 15 a struct, or, as
//             a cell's content without bit 4, an unassigned cell
//   bit 4     sparse (arrays; a sparse array stores a quarter of its
//             elements, as a real host stores only the nonzeros) or struct
//   bit 5     complex flag (arrays)
//   bits 6-7  shape: 0 rows and columns follow, 1 a scalar, 2 a column (rows
//             follow), 3 a row (columns follow); counts are LEB128 varints
// Arrays go on with a fill byte (0 zeros, 1 one value for all, 2 a value per
// element, 3 a ramp: start and step) and its values; cells with their cells'
// nodes in column-major order; nodes 13 and 14 with the varint number of an
// earlier node (every node counts once it is complete, a cell after its
// contents, so no cell can hold itself).
//
// After the arguments come edits (up to 16): an operation byte and two
// varint node numbers a and b: 0 puts node b itself in node a's place (an
// argument or a cell), 1 a second handle on b's data there, 2 and 3 flip a's
// sparse and complex flags. The encoder writes none.
//
// A value is one byte: 0-95 the integers 0..95, 96-127 -32..-1, 128-191
// quarters from -8 to 7.75, 192-223 special values (NaN, infinities, -0,
// 32-bit limits and their neighbours, huge and tiny numbers), 224-255 a raw
// little-endian double in the next 8 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/own/own_host.h"

namespace fuzzcodec {

// Caps that keep every decoded call small and quick.
struct Limits {
    size_t maxArguments = 48;   // as many as a plug-in call can have (host/intake.h)
    size_t maxElements = 8192;  // array elements over the whole call
    size_t maxCells = 512;      // cells over the whole call
    size_t maxNodes = 1024;
    int maxDepth = 3;           // cells in cells in cells; deeper cells are all unassigned
};

struct DecodedCall {
    int nlhs = 0;
    std::vector<const mxArray*> args;
    std::vector<const mxArray*> nodes;  // by node number, after the edits
};

// The arrays live in the workspace.
DecodedCall decodeCall(const uint8_t* data, size_t size, ownhost::Workspace& ws, const Limits& limits = Limits());
std::vector<uint8_t> encodeCall(int nlhs, const std::vector<const mxArray*>& args);

// Appends an edit (see above) to an encoded call.
void appendEdit(std::vector<uint8_t>& bytes, int operation, size_t a, size_t b);

// A readable account of a call, one line per argument, for replaying findings.
std::string describeCall(const DecodedCall& call);

}  // namespace fuzzcodec
