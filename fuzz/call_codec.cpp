/*
 * Turns a byte string into a bounded argument list and back, so that a fuzzer can mutate calls.
 * When decoding, Reader hands out bytes and values, and Decoder builds arrays in the workspace
 * node by node, then applies trailing edits. When encoding, Encoder walks the arguments and Writer
 * emits bytes. The two sides share no state, so they must agree on tag bits, value ranges and
 * above all node numbering, since back-references are plain numbers. A separate recursive printer
 * lists a call as text, naming data blocks by number so that sharing shows.
 */
#include "fuzz/call_codec.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

namespace fuzzcodec {

namespace {

// The low four bits of a tag. The first twelve enumerators also index kKindClasses, so reordering
// either one alone changes what existing inputs mean.
enum Kind {
    K_DOUBLE,
    K_SINGLE,
    K_INT32,
    K_UINT32,
    K_LOGICAL,
    K_CHAR,
    K_INT8,
    K_UINT8,
    K_INT16,
    K_UINT16,
    K_INT64,
    K_UINT64,
    K_CELL,
    K_SAME_HANDLE,
    K_SHARED_DATA,
    K_STRUCT_OR_NONE
};

const mxClassID kKindClasses[12] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT32_CLASS,  mxUINT32_CLASS,
                                    mxLOGICAL_CLASS, mxCHAR_CLASS,  mxINT8_CLASS,   mxUINT8_CLASS,
                                    mxINT16_CLASS,  mxUINT16_CLASS, mxINT64_CLASS,  mxUINT64_CLASS};

// The upper bits of a tag. For example 0xD1 is 1101 0001 in binary: shape 3 (a row), sparse, not
// complex, kind 1 (single).
const uint8_t kSparseBit = 0x10;
const uint8_t kComplexBit = 0x20;
const int kShapeShift = 6;
// The numeric values are the top two tag bits. SHAPE_MATRIX is 0, which is why the encoder can
// write a matrix tag without adding shape bits.
enum Shape { SHAPE_MATRIX, SHAPE_SCALAR, SHAPE_COLUMN, SHAPE_ROW };
enum Fill { FILL_ZEROS, FILL_CONSTANT, FILL_EACH, FILL_RAMP };

// Values a fuzzer would not find by flipping bits: where rounding, range
// checks and comparisons change their answer.
const double kSpecials[32] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    -0.0,
    2147483647.0,
    2147483648.0,
    -2147483648.0,
    -2147483649.0,
    2147483647.5,
    -2147483648.5,
    2147483646.5,
    4294967296.0,
    1e10,
    -1e10,
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    -std::numeric_limits<double>::max(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::denorm_min(),
    9007199254740992.0,
    3.4028234663852886e38,  // largest single
    1e39,                   // beyond single
    0.49999999999999994,
    -0.5,
    65535.0,
    65536.0,
    46341.0,  // its square passes 2^31
    1e6,
    1e-300,
    3.1415926,
    16777217.0,  // not a single
};

size_t elementBytes(mxClassID id) {
    return ownhost::elementSize(id);
}

// Stores a double into an element of the class, saturating where the value
// does not fit (no undefined conversions).
template <class T>
T saturated(double v) {
    // NaN compares false with both limits and would fall through to the cast, which is undefined
    // for it.
    if (std::isnan(v)) return 0;
    const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
    // For 64-bit types the maximum rounds up as a double (int64_t gives 2^63), so the test below
    // must be >=: 2^63 itself does not fit and has to saturate. Values in between are truncated
    // towards zero.
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::lowest();
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Writes element k (not byte k) through memcpy, as the storage is a plain byte buffer. A class not
// listed stores nothing.
void storeElement(mxClassID id, unsigned char* data, size_t k, double v) {
    switch (id) {
        case mxDOUBLE_CLASS: {
            std::memcpy(data + 8 * k, &v, 8);
            break;
        }
        case mxSINGLE_CLASS: {
            float f;
            if (std::isnan(v) || std::isinf(v)) {
                f = static_cast<float>(v);
            } else if (std::fabs(v) > std::numeric_limits<float>::max()) {
                // Converting a finite double beyond the range of float is undefined, so the
                // infinity is chosen by hand; 1e39 becomes +Inf.
                f = v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            } else {
                f = static_cast<float>(v);
            }
            std::memcpy(data + 4 * k, &f, 4);
            break;
        }
        case mxINT32_CLASS: { int32_t x = saturated<int32_t>(v); std::memcpy(data + 4 * k, &x, 4); break; }
        case mxUINT32_CLASS: { uint32_t x = saturated<uint32_t>(v); std::memcpy(data + 4 * k, &x, 4); break; }
        case mxINT16_CLASS: { int16_t x = saturated<int16_t>(v); std::memcpy(data + 2 * k, &x, 2); break; }
        case mxUINT16_CLASS:
        case mxCHAR_CLASS: { uint16_t x = saturated<uint16_t>(v); std::memcpy(data + 2 * k, &x, 2); break; }
        case mxINT8_CLASS: { int8_t x = saturated<int8_t>(v); std::memcpy(data + k, &x, 1); break; }
        case mxUINT8_CLASS: { uint8_t x = saturated<uint8_t>(v); std::memcpy(data + k, &x, 1); break; }
        // NaN differs from 0.0 and so stores 1 here, whereas the integer classes store 0 for it.
        case mxLOGICAL_CLASS: { data[k] = v != 0.0 ? 1 : 0; break; }
        case mxINT64_CLASS: { int64_t x = saturated<int64_t>(v); std::memcpy(data + 8 * k, &x, 8); break; }
        case mxUINT64_CLASS: { uint64_t x = saturated<uint64_t>(v); std::memcpy(data + 8 * k, &x, 8); break; }
        default: break;
    }
}

double loadElement(mxClassID id, const unsigned char* data, size_t k) {
    switch (id) {
        case mxDOUBLE_CLASS: { double x; std::memcpy(&x, data + 8 * k, 8); return x; }
        case mxSINGLE_CLASS: { float x; std::memcpy(&x, data + 4 * k, 4); return x; }
        case mxINT32_CLASS: { int32_t x; std::memcpy(&x, data + 4 * k, 4); return x; }
        case mxUINT32_CLASS: { uint32_t x; std::memcpy(&x, data + 4 * k, 4); return x; }
        case mxINT16_CLASS: { int16_t x; std::memcpy(&x, data + 2 * k, 2); return x; }
        case mxUINT16_CLASS:
        case mxCHAR_CLASS: { uint16_t x; std::memcpy(&x, data + 2 * k, 2); return x; }
        case mxINT8_CLASS: { int8_t x; std::memcpy(&x, data + k, 1); return x; }
        case mxUINT8_CLASS: return data[k];
        case mxLOGICAL_CLASS: return data[k] != 0 ? 1.0 : 0.0;
        case mxINT64_CLASS: { int64_t x; std::memcpy(&x, data + 8 * k, 8); return static_cast<double>(x); }
        case mxUINT64_CLASS: { uint64_t x; std::memcpy(&x, data + 8 * k, 8); return static_cast<double>(x); }
        default: return 0.0;
    }
}

// Elements a sparse array of `count` elements stores.
size_t sparseStored(size_t count) {
    // A quarter, rounded up, so a nonempty array stores at least one element: 5 elements store 2,
    // 1 stores 1, 0 store 0. Decoder and encoder both size sparse data by this.
    return (count + 3) / 4;
}

// The inverse of kKindClasses; -1 for cells, structs and other classes, which the encoder must
// handle before it builds an array tag.
int kindOf(mxClassID id) {
    for (int k = 0; k < 12; ++k) {
        if (kKindClasses[k] == id) return k;
    }
    return -1;
}

// Compares representations, not values: a NaN matches the same NaN, and -0.0 differs from 0.0, as
// an exact round trip needs.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---- decoding ----

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Past the end this yields 0 and leaves at_ alone. A zero byte also ends a varint, so reading
    // on after the end cannot loop.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool more() const { return at_ < size_; }
    // Seven bits per byte, lowest first: AC 02 gives 0x2C + (2 << 7) = 300. At most ten bytes are
    // read; the tenth lands at shift 63, where only its lowest bit survives.
    uint64_t varint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = byte();
            value |= static_cast<uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) break;
        }
        return value;
    }
    // One byte picks the range: 96 gives -32, 127 gives -1, 128 gives -8, 191 gives 7.75. Any byte
    // from 224 up announces eight raw bytes. Writer::value must mirror these bounds.
    double value() {
        const uint8_t b = byte();
        if (b < 96) return b;
        if (b < 128) return static_cast<double>(b) - 128.0;
        if (b < 192) return (static_cast<double>(b) - 160.0) / 4.0;
        if (b < 224) return kSpecials[b - 192];
        uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits |= static_cast<uint64_t>(byte()) << (8 * k);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Builds the nodes and remembers where each one sits, so that later references and edits can name
// them by number. The budgets for elements and cells run over the whole call, not per array.
class Decoder {
public:
    Decoder(Reader& in, ownhost::Workspace& ws, const Limits& limits) : in_(in), ws_(ws), limits_(limits) {}

    // A node that goes into cell `index` of `parent`, or into argument
    // `index` when parent is null.
    mxArray* node(int depth, mxArray* parent, size_t index) {
        const bool inCell = parent != nullptr;
        const uint8_t tag = in_.byte();
        const int kind = tag & 0x0f;
        mxArray* made;
        // Once the numbers run out, each further node costs only its tag byte and becomes an empty
        // double, without payload or number.
        if (nodes_.size() >= limits_.maxNodes) {
            made = ws_.numeric(mxDOUBLE_CLASS, 0, 0);
        } else if (kind == K_SAME_HANDLE || kind == K_SHARED_DATA) {
            const uint64_t number = in_.varint();
            if (nodes_.empty()) {
                made = ws_.numeric(mxDOUBLE_CLASS, 0, 0);
            } else {
                // The modulo makes any number valid: 7 with 3 nodes so far means node 1. Only
                // completed nodes are in the list, so a reference never points forward.
                mxArray* earlier = nodes_[static_cast<size_t>(number % nodes_.size())];
                made = kind == K_SAME_HANDLE ? earlier : ws_.sharedCopy(earlier);
            }
        } else if (kind == K_STRUCT_OR_NONE) {
            if (inCell && (tag & kSparseBit) == 0) {
                // A null result gets no number below, and the encoder likewise counts none for an
                // unassigned cell.
                made = nullptr;
            } else {
                size_t rows, columns;
                shape(tag, rows, columns, limits_.maxElements);
                // The struct starts as an empty double whose header is rewritten. It holds no
                // data, so its dimensions are capped by maxElements but not charged to elements_.
                made = ws_.numeric(mxDOUBLE_CLASS, 0, 0);
                made->classId = mxSTRUCT_CLASS;
                made->rows = rows;
                made->columns = columns;
                made->storage = nullptr;
            }
        } else if (kind == K_CELL) {
            size_t rows, columns;
            shape(tag, rows, columns, limits_.maxCells - cells_);
            // Charged before the contents are read, so nested cells can take only what is left and
            // the subtraction above cannot wrap.
            cells_ += rows * columns;
            made = ws_.cell(rows, columns);
            if (depth < limits_.maxDepth) {
                // Arguments are at depth 0, so with maxDepth 3 the contents of cells at depths 0
                // to 2 are read. A cell at depth 3 keeps its dimensions, but no bytes are consumed
                // for its contents.
                for (size_t k = 0; k < rows * columns; ++k) ws_.setCell(made, k, node(depth + 1, made, k));
            }
        } else {
            made = array(tag, kKindClasses[kind]);
        }
        // The limit is tested again because a cell's contents may have used the last numbers since
        // the check at the top. Both lists grow together, as edits use one number for both. A
        // repeated handle gets a new number each time.
        if (nodes_.size() < limits_.maxNodes && made != nullptr) {
            nodes_.push_back(made);
            slots_.push_back({parent, index});
        }
        return made;
    }

    std::vector<const mxArray*> nodes() const { return std::vector<const mxArray*>(nodes_.begin(), nodes_.end()); }

    // Edits after the arguments, so that a fuzzer appending bytes can make
    // arrays share data or change their flags without disturbing the nodes:
    // each is an operation byte and two varint node numbers a and b.
    //   0: a's place (argument or cell) holds node b itself
    //   1: a's place holds a second handle on b's data
    //   2: a's sparse flag flips        3: a's complex flag flips
    // A cell never goes into a cell this way, so no cell can hold itself.
    void edits(std::vector<const mxArray*>& args) {
        // Without the more() test, exhausted input would still read as edits, all zeros. An edit
        // cut off in the middle does take zeros for the rest.
        for (int count = 0; count < kMaxEdits && in_.more() && !nodes_.empty(); ++count) {
            const int operation = in_.byte() & 3;
            const size_t a = static_cast<size_t>(in_.varint() % nodes_.size());
            const size_t b = static_cast<size_t>(in_.varint() % nodes_.size());
            mxArray* target = nodes_[a];
            if (operation >= 2) {
                if (target->classId == mxCELL_CLASS) continue;
                if (operation == 2) {
                    // A full array stores every element: give it the ones a
                    // sparse array left out.
                    const size_t full = target->rows * target->columns * elementBytes(target->classId);
                    // Example: a sparse double array of 8 elements stores 2, or 16 bytes; made
                    // full it needs 64, and the new bytes are zero. The block itself grows, so
                    // other handles on it see the longer data. Turning a full array sparse keeps
                    // its storage as it is.
                    if (target->sparse && target->storage != nullptr && target->storage->size() < full) {
                        target->storage->resize(full, 0);
                    }
                    target->sparse = !target->sparse;
                }
                // Only the flag changes; the stored data keeps its size.
                if (operation == 3) target->complex = !target->complex;
                continue;
            }
            const Slot slot = slots_[a];
            mxArray* source = nodes_[b];
            // Only places inside a cell refuse a cell; an argument's place, which has no parent,
            // may take one.
            if (slot.parent != nullptr && source->classId == mxCELL_CLASS) continue;
            mxArray* placed = operation == 0 ? source : ws_.sharedCopy(source);
            if (slot.parent == nullptr) {
                if (slot.index < args.size()) args[slot.index] = placed;
            } else {
                ws_.setCell(slot.parent, slot.index, placed);
            }
            // Later edits that name a then act on the new occupant, and nodes() reports the state
            // after the edits. Other numbers that meant the old array still do.
            nodes_[a] = placed;
        }
    }

private:
    // Dimensions, cut down so that rows * columns stays within `room`
    // (empty arrays keep any dimensions).
    void shape(uint8_t tag, size_t& rows, size_t& columns, size_t room) {
        const int form = tag >> kShapeShift;
        const uint64_t kMaxDimension = 0xffffffffu;
        uint64_t r = 1, c = 1;
        if (form == SHAPE_MATRIX) {
            r = in_.varint();
            c = in_.varint();
        } else if (form == SHAPE_COLUMN) {
            r = in_.varint();
        } else if (form == SHAPE_ROW) {
            c = in_.varint();
        }
        // With both dimensions at most 2^32 - 1, the product below cannot overflow 64 bits.
        r = r > kMaxDimension ? kMaxDimension : r;
        c = c > kMaxDimension ? kMaxDimension : c;
        // Rows are kept where possible and columns give way: with room 100, 30 x 7 becomes 30 x 3,
        // and 200 x 2 becomes 100 x 1. With no room left, 5 x 7 becomes 0 x 7. The division is
        // reached only with r between 1 and room.
        if (r != 0 && c != 0 && r * c > room) {
            if (r > room) {
                r = room;
                c = room == 0 ? c : 1;
            } else {
                c = room / r;
            }
        }
        rows = static_cast<size_t>(r);
        columns = static_cast<size_t>(c);
    }

    // Reads shape, fill and values in that order. The budget is charged with rows * columns even
    // for a sparse array, which stores only a quarter of that.
    mxArray* array(uint8_t tag, mxClassID id) {
        size_t rows, columns;
        shape(tag, rows, columns, limits_.maxElements - elements_);
        const size_t count = rows * columns;
        elements_ += count;
        const bool sparse = (tag & kSparseBit) != 0;
        mxArray* made = ws_.numeric(id, 0, 0);
        made->rows = rows;
        made->columns = columns;
        made->sparse = sparse;
        made->complex = (tag & kComplexBit) != 0;
        const size_t stored = sparse ? sparseStored(count) : count;
        // The zero fill here is all that FILL_ZEROS needs, hence no branch for it below.
        made->storage->assign(stored * elementBytes(id), 0);
        unsigned char* data = made->storage->data();
        const int fill = in_.byte() & 3;
        if (fill == FILL_CONSTANT) {
            const double v = in_.value();
            for (size_t k = 0; k < stored; ++k) storeElement(id, data, k, v);
        } else if (fill == FILL_EACH) {
            for (size_t k = 0; k < stored; ++k) storeElement(id, data, k, in_.value());
        } else if (fill == FILL_RAMP) {
            const double start = in_.value();
            const double step = in_.value();
            // Computed in double and then converted per element, so integer ramps saturate rather
            // than wrap: start 250, step 3 in uint8 gives 250, 253, 255, 255. The encoder never
            // writes this form; a ramp is re-encoded value by value.
            for (size_t k = 0; k < stored; ++k) storeElement(id, data, k, start + step * static_cast<double>(k));
        }
        return made;
    }

    Reader& in_;
    ownhost::Workspace& ws_;
    const Limits& limits_;
    // The place a node was decoded into: a cell of parent, or an argument when parent is null.
    struct Slot {
        mxArray* parent;
        size_t index;
    };
    static const int kMaxEdits = 16;
    // Parallel to slots_: the same index is the node number in both.
    std::vector<mxArray*> nodes_;
    std::vector<Slot> slots_;
    size_t elements_ = 0;
    size_t cells_ = 0;
};

// ---- encoding ----

class Writer {
public:
    void byte(uint8_t b) { out.push_back(b); }
    // The loop tests at the end so that 0 still writes one byte.
    void varint(uint64_t v) {
        do {
            uint8_t b = v & 0x7f;
            v >>= 7;
            if (v != 0) b |= 0x80;
            byte(b);
        } while (v != 0);
    }
    // Tries the one-byte forms first and falls back to nine bytes. -0.0 passes v >= 0, so it is
    // excluded by its bits and reaches the table as byte 195. NaN fails the range tests and goes
    // on to the table too.
    void value(double v) {
        if (v >= 0 && v < 96 && v == std::floor(v) && !sameBits(v, -0.0)) return byte(static_cast<uint8_t>(v));
        if (v >= -32 && v < 0 && v == std::floor(v)) return byte(static_cast<uint8_t>(v + 128));
        const double quarters = v * 4.0;
        // 2.25 gives 9 + 160 = 169, which the reader turns back into (169 - 160) / 4. Whole
        // numbers that fit were already written above.
        if (v >= -8 && v < 8 && quarters == std::floor(quarters) && !sameBits(v, -0.0)) {
            return byte(static_cast<uint8_t>(quarters + 160));
        }
        for (int k = 0; k < 32; ++k) {
            if (sameBits(v, kSpecials[k])) return byte(static_cast<uint8_t>(192 + k));
        }
        // A NaN with other bits than the table's also ends here and keeps its payload.
        byte(224);
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int k = 0; k < 8; ++k) byte(static_cast<uint8_t>(bits >> (8 * k)));
    }
    std::vector<uint8_t> out;
};

// Numbers nodes just as Decoder does, in handles_, storages_ and headers_, so that references
// resolve to the same arrays. It applies none of the Limits: a call beyond them decodes cut down,
// and its later numbers no longer match.
class Encoder {
public:
    explicit Encoder(Writer& out) : out_(out) {}

    void node(const mxArray* a, bool inCell) {
        if (a == nullptr) {
            // An unassigned cell; a missing argument (which no host passes)
            // becomes an empty struct.
            if (inCell) {
                out_.byte(K_STRUCT_OR_NONE);
                return;  // no node: the decoder counts none either
            }
            out_.byte(K_STRUCT_OR_NONE | kSparseBit);
            out_.varint(0);
            out_.varint(0);
            // The null entry keeps headers_ indexed by node number. No block maps to it, so
            // sharedWith does not reach it.
            headers_.push_back(nullptr);
            ++count_;
            return;
        }
        auto same = handles_.find(a);
        // The handle test comes before the data test, because an array seen again also shares its
        // own data and would otherwise decode as a separate handle.
        if (same != handles_.end()) {
            out_.byte(K_SAME_HANDLE);
            out_.varint(same->second);
        } else if (const size_t* earlier = sharedWith(a)) {
            out_.byte(K_SHARED_DATA);
            out_.varint(*earlier);
        } else if (a->classId == mxCELL_CLASS) {
            shape(K_CELL, a);
            // The contents are numbered before the cell itself, matching the decoder, which
            // registers a cell once its contents are read.
            for (const mxArray* cell : a->cells) node(cell, true);
        } else if (kindOf(a->classId) < 0) {
            // Structs and classes without a kind of their own keep only their dimensions and
            // decode as structs.
            shape(K_STRUCT_OR_NONE | kSparseBit, a);
        } else {
            array(a);
        }
        // emplace keeps the first number of a handle or block seen before, yet count_ still
        // advances, because the decoder numbers repeats as well.
        handles_.emplace(a, count_);
        if (a->storage != nullptr && !a->storage->empty()) storages_.emplace(a->storage.get(), count_);
        headers_.push_back(a);
        ++count_;
    }

private:
    // The node whose data block this array shares with the same header.
    const size_t* sharedWith(const mxArray* a) {
        if (a->storage == nullptr || a->storage->empty()) return nullptr;
        auto found = storages_.find(a->storage.get());
        if (found == storages_.end()) return nullptr;
        const mxArray* b = headers_[found->second];
        // A second handle decodes with the header of the earlier node, so an array whose class,
        // dimensions or flags differ must be written out in full.
        if (a->classId != b->classId || a->rows != b->rows || a->columns != b->columns || a->sparse != b->sparse ||
            a->complex != b->complex) {
            return nullptr;
        }
        return &found->second;
    }

    // Picks the shortest form: 3 x 1 writes the tag with 0x80 and the single count 3. The scalar
    // test comes first because 1 x 1 would also pass as a column.
    void shape(uint8_t tag, const mxArray* a) {
        if (a->rows == 1 && a->columns == 1) {
            out_.byte(static_cast<uint8_t>(tag | (SHAPE_SCALAR << kShapeShift)));
        } else if (a->columns == 1) {
            out_.byte(static_cast<uint8_t>(tag | (SHAPE_COLUMN << kShapeShift)));
            out_.varint(a->rows);
        } else if (a->rows == 1) {
            out_.byte(static_cast<uint8_t>(tag | (SHAPE_ROW << kShapeShift)));
            out_.varint(a->columns);
        } else {
            out_.byte(tag);
            out_.varint(a->rows);
            out_.varint(a->columns);
        }
    }

    void array(const mxArray* a) {
        uint8_t tag = static_cast<uint8_t>(kindOf(a->classId));
        if (a->sparse) tag |= kSparseBit;
        if (a->complex) tag |= kComplexBit;
        shape(tag, a);
        const size_t count = a->rows * a->columns;
        const size_t stored = a->sparse ? sparseStored(count) : count;
        // Storage may hold fewer elements than the dimensions imply; the missing ones are written
        // as 0, so the number of values matches what the decoder expects.
        const size_t available = a->storage == nullptr ? 0 : a->storage->size() / elementBytes(a->classId);
        std::vector<double> values(stored, 0.0);
        for (size_t k = 0; k < stored && k < available; ++k) values[k] = loadElement(a->classId, a->storage->data(), k);
        // Judged by bits, so an array of -0.0 is constant rather than zeros, and one repeated NaN
        // is constant too. An empty array leaves zeros true, so values[0] is not read.
        bool zeros = true, constant = true;
        for (size_t k = 0; k < stored; ++k) {
            zeros = zeros && sameBits(values[k], 0.0);
            constant = constant && sameBits(values[k], values[0]);
        }
        if (zeros) {
            out_.byte(FILL_ZEROS);
        } else if (constant) {
            out_.byte(FILL_CONSTANT);
            out_.value(values[0]);
        } else {
            out_.byte(FILL_EACH);
            for (double v : values) out_.value(v);
        }
    }

    Writer& out_;
    std::map<const mxArray*, size_t> handles_;
    std::map<const void*, size_t> storages_;
    std::vector<const mxArray*> headers_;
    size_t count_ = 0;
};

// ---- describing ----

const char* kindName(const mxArray* a) {
    if (a == nullptr) return "unassigned";
    switch (a->classId) {
        case mxDOUBLE_CLASS: return "double";
        case mxSINGLE_CLASS: return "single";
        case mxINT32_CLASS: return "int32";
        case mxUINT32_CLASS: return "uint32";
        case mxLOGICAL_CLASS: return "logical";
        case mxCHAR_CLASS: return "char";
        case mxINT8_CLASS: return "int8";
        case mxUINT8_CLASS: return "uint8";
        case mxINT16_CLASS: return "int16";
        case mxUINT16_CLASS: return "uint16";
        case mxINT64_CLASS: return "int64";
        case mxUINT64_CLASS: return "uint64";
        case mxCELL_CLASS: return "cell";
        case mxSTRUCT_CLASS: return "struct";
        default: return "other";
    }
}

// Prints one line per array and recurses into cells, indented two spaces per level. A block is
// numbered and its values shown where it first appears; later handles name that number. data and
// next carry over between calls, so sharing across arguments shows too.
void describe(std::string& out, const mxArray* a, int depth, std::map<const void*, int>& data, int& next) {
    char text[160];
    std::snprintf(text, sizeof text, "%*s%s %zux%zu%s%s", 2 * depth, "", kindName(a), a == nullptr ? 0 : a->rows,
                  a == nullptr ? 0 : a->columns, a != nullptr && a->sparse ? " sparse" : "",
                  a != nullptr && a->complex ? " complex" : "");
    out += text;
    if (a != nullptr && a->storage != nullptr && !a->storage->empty()) {
        auto found = data.find(a->storage.get());
        if (found != data.end()) {
            std::snprintf(text, sizeof text, " (data of block %d)", found->second);
            out += text;
        } else {
            data[a->storage.get()] = next;
            std::snprintf(text, sizeof text, " block %d:", next++);
            out += text;
            // Counted from the storage, not the dimensions, so a sparse array shows what it really
            // holds. Seventeen digits tell any two different finite doubles apart.
            const size_t stored = a->storage->size() / elementBytes(a->classId);
            for (size_t k = 0; k < stored && k < 8; ++k) {
                std::snprintf(text, sizeof text, " %.17g", loadElement(a->classId, a->storage->data(), k));
                out += text;
            }
            if (stored > 8) out += " ...";
        }
    }
    out += "\n";
    if (a != nullptr && a->classId == mxCELL_CLASS) {
        for (const mxArray* cell : a->cells) describe(out, cell, depth + 1, data, next);
    }
}

}  // namespace

// The bytes must end exactly where the last argument ends, or after earlier edits; after a
// truncated call the decoder would read the new bytes as part of a node.
void appendEdit(std::vector<uint8_t>& bytes, int operation, size_t a, size_t b) {
    Writer out;
    out.byte(static_cast<uint8_t>(operation & 3));
    out.varint(a);
    out.varint(b);
    bytes.insert(bytes.end(), out.out.begin(), out.out.end());
}

std::string describeCall(const DecodedCall& call) {
    std::string out;
    char text[64];
    std::snprintf(text, sizeof text, "nlhs %d, %zu arguments\n", call.nlhs, call.args.size());
    out += text;
    std::map<const void*, int> data;
    int next = 1;
    for (size_t k = 0; k < call.args.size(); ++k) {
        std::snprintf(text, sizeof text, "%zu: ", k + 1);
        out += text;
        describe(out, call.args[k], 0, data, next);
    }
    return out;
}

DecodedCall decodeCall(const uint8_t* data, size_t size, ownhost::Workspace& ws, const Limits& limits) {
    Reader in(data, size);
    DecodedCall call;
    // The modulo keeps any byte in range: with 48 as the maximum, 48 stays 48 and 49 becomes 0.
    const size_t count = in.byte() % (limits.maxArguments + 1);
    call.nlhs = in.byte() & 3;
    Decoder decoder(in, ws, limits);
    for (size_t k = 0; k < count; ++k) call.args.push_back(decoder.node(0, nullptr, k));
    // Edits need the complete argument list, whose entries they replace; the nodes are copied
    // afterwards so that they reflect the edits.
    decoder.edits(call.args);
    call.nodes = decoder.nodes();
    return call;
}

// The count is a single byte that the decoder reduces modulo maxArguments + 1, so the list must
// not be longer than maxArguments to come back whole.
std::vector<uint8_t> encodeCall(int nlhs, const std::vector<const mxArray*>& args) {
    Writer out;
    out.byte(static_cast<uint8_t>(args.size()));
    out.byte(static_cast<uint8_t>(nlhs & 3));
    Encoder encoder(out);
    for (const mxArray* arg : args) encoder.node(arg, false);
    return out.out;
}

}  // namespace fuzzcodec
