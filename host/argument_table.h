#pragma once
// Argument tables: each adapter declares its arguments once, one line each in
// argument order, every line naming the field of the call record that
// receives the argument. The field's type says the rest: an int32_t field
// takes an integer, a double a real, a `T*` an array of T's class (written
// unless T is const), a MapGrid<T> or a `T* const*` a cell array of such
// arrays. runPlugin reads and checks everything the table says, and calls the
// plug-in's own steps in between, in this order (so that a call with one
// fault always names the same argument):
//
//   - the number of outputs and inputs, the call's environment;
//   - every scalar, in argument order (a bound may name an earlier one),
//     then the plug-in's afterScalars step;
//   - every array and integer vector, in argument order, each with the
//     count the table gives, then the plug-in's afterArrays step;
//   - every cell argument, in argument order, each cell with the elements
//     the table's grid gives;
//   - the sharing check, then the plug-in's run step (its last checks and
//     the kernel). Nothing is written before it.
//
// An adapter is then its table, its steps and two one-line functions:
//
//   using C = SaturateCall;
//   using A = ArgumentsOf<C>;
//   const Argument<C> kArguments[] = {
//       A::integer("imageCount", &C::imageCount, 0, A::kMax),
//       A::integers("extentsX", &C::extentsX, A::kMin, A::kMax, A::countOf(&C::imageCount)),
//       ...
//       A::cells("responseMaps", &C::responseMaps,
//                A::grid(&C::imageCount, &C::orientationCount).byExtents(&C::extentsX, &C::extentsY)),
//   };
//   void run(const PluginIntake<C>&, C& call) { saturate(call); }
//   const Plugin<C> kPlugin = plugin("saturate", kArguments, run);
//
//   const ArgumentTable& pluginArguments() { return kPlugin.table; }
//   void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
//       runPlugin(kPlugin, nlhs, nrhs, prhs);
//   }
//
// A value the kernel's record has no field for (a cell array's row count, a
// 1-based number the kernel wants 0-based) goes into a record of the
// adapter's own that extends the kernel's: struct Record : KernelCall { ... }.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "core/map_grid.h"
#include "host/intake.h"

namespace argument_table {

// The class of the arrays whose data is T.
template <class T>
struct KindOf;
template <>
struct KindOf<double> {
    static constexpr ArrayKind value = ArrayKind::Double;
};
template <>
struct KindOf<float> {
    static constexpr ArrayKind value = ArrayKind::Single;
};
template <>
struct KindOf<uint32_t> {
    static constexpr ArrayKind value = ArrayKind::FourByte;
};

template <class T>
constexpr Access accessOf() {
    return std::is_const_v<T> ? Access::Read : Access::Written;
}

// What a cell field holds: MapGrid<T> (a grid numbered i + rows * j) or
// T* const* (a list, one pointer a cell).
template <class M>
struct CellField {
    static constexpr bool value = false;
};
template <class T>
struct CellField<MapGrid<T>> {
    static constexpr bool value = true;
    using Element = T;
};
template <class T>
struct CellField<T* const*> {
    static constexpr bool value = true;
    using Element = T;
};

template <class T>
struct Same {
    using type = T;
};

template <class M>
struct MemberType;
template <class M, class C>
struct MemberType<M C::*> {
    using type = M;
};

}  // namespace argument_table

// Every field type a table can fill.
template <class C>
using FieldPointer =
    std::variant<int32_t C::*, double C::*, const double* C::*, double* C::*, const float* C::*, float* C::*,
                 const uint32_t* C::*, uint32_t* C::*, MapGrid<const float> C::*, MapGrid<float> C::*,
                 MapGrid<const double> C::*, MapGrid<double> C::*, const float* const* C::*, float* const* C::*,
                 const double* const* C::*, double* const* C::*>;

// A range bound: a constant, or the value of an earlier integer argument plus
// a constant (S <= O is valueOf(&C::orientationCount)).
template <class C>
struct Bound {
    int64_t constant;
    int32_t C::* argument;
    constexpr Bound(int64_t value) : constant(value), argument(nullptr) {}  // NOLINT: implicit on purpose
    constexpr Bound(int32_t C::* field, int64_t plus) : constant(plus), argument(field) {}
    int64_t of(const C& call) const { return argument == nullptr ? constant : call.*argument + constant; }
};

// The elements an array must hold: the product of one or two integer
// arguments (a value below 0 counts as 0), or what a function of the record
// says when that is not a product.
template <class C>
struct Count {
    int32_t C::* first;
    int32_t C::* second;
    int64_t (*computed)(const C& call);
    int64_t of(const C& call) const {
        if (computed != nullptr) return computed(call);
        int64_t count = call.*first < 0 ? 0 : call.*first;
        if (second != nullptr) count = checkedProduct(count, call.*second);
        return count;
    }
};

// The grid a cell argument holds: rows x columns maps (columns 1 when not
// given) from a cell array of cellRows rows (rows when not given), and the
// elements of each cell.
template <class C>
struct Grid {
    int32_t C::* rows;
    int32_t C::* columns;
    int32_t C::* cellRows;
    Count<C> each;                      // every cell the same, or
    const double* C::* extentsX;        // X_i * Y_i for the cells of row i, or
    const double* C::* extentsY;
    CellNeed (*computed)(const C& call);  // what a function of the record says

    constexpr Grid withCellRows(int32_t C::* field) const {
        Grid g = *this;
        g.cellRows = field;
        return g;
    }
    constexpr Grid holding(Count<C> count) const {
        Grid g = *this;
        g.each = count;
        return g;
    }
    constexpr Grid byExtents(const double* C::* x, const double* C::* y) const {
        Grid g = *this;
        g.extentsX = x;
        g.extentsY = y;
        return g;
    }
    constexpr Grid needing(CellNeed (*function)(const C& call)) const {
        Grid g = *this;
        g.computed = function;
        return g;
    }
    int32_t rowCount(const C& call) const { return call.*rows; }
    int32_t columnCount(const C& call) const { return columns == nullptr ? 1 : call.*columns; }
    int64_t cellRowCount(const C& call) const { return cellRows == nullptr ? call.*rows : call.*cellRows; }
    CellNeed need(const C& call) const {
        if (computed != nullptr) return computed(call);
        if (extentsX != nullptr) return ::byExtents(call.*extentsX, call.*extentsY);
        return everyCell(each.of(call));
    }
};

template <class C>
struct Argument {
    ArgumentInfo info;
    FieldPointer<C> field;
    Bound<C> lo;
    Bound<C> hi;
    Count<C> count;
    Grid<C> grid;
};

// The lines of a table whose record is C.
template <class C>
struct ArgumentsOf {
    static constexpr int64_t kMin = INT32_MIN;
    static constexpr int64_t kMax = INT32_MAX;

    static constexpr Bound<C> valueOf(int32_t C::* field, int64_t plus = 0) { return Bound<C>(field, plus); }
    static constexpr Count<C> countOf(int32_t C::* first, int32_t C::* second = nullptr) {
        return {first, second, nullptr};
    }
    static constexpr Count<C> countBy(int64_t (*function)(const C& call)) { return {nullptr, nullptr, function}; }
    static constexpr Grid<C> grid(int32_t C::* rows, int32_t C::* columns = nullptr) {
        return {rows, columns, nullptr, {nullptr, nullptr, nullptr}, nullptr, nullptr, nullptr};
    }

    static constexpr Argument<C> integer(const char* name, int32_t C::* field, Bound<C> lo, Bound<C> hi) {
        return line(name, Form::IntegerScalar, ArrayKind::Double, Access::Read, field, lo, hi);
    }
    static constexpr Argument<C> real(const char* name, double C::* field) {
        return line(name, Form::RealScalar, ArrayKind::Double, Access::Read, field);
    }
    static constexpr Argument<C> finite(const char* name, double C::* field) {
        return line(name, Form::FiniteScalar, ArrayKind::Double, Access::Read, field);
    }
    static constexpr Argument<C> positive(const char* name, double C::* field) {
        return line(name, Form::PositiveScalar, ArrayKind::Double, Access::Read, field);
    }
    static constexpr Argument<C> aboveZero(const char* name, double C::* field) {  // +Inf accepted
        return line(name, Form::AboveZeroScalar, ArrayKind::Double, Access::Read, field);
    }
    // An array of T's class, written unless T is const.
    template <class T, class Owner>
    static constexpr Argument<C> array(const char* name, T* Owner::* field, Count<C> count) {
        static_assert(std::is_base_of_v<Owner, C>, "the field must be one of the record's");
        Argument<C> a = line(name, Form::Array, argument_table::KindOf<std::remove_const_t<T>>::value,
                             argument_table::accessOf<T>(), static_cast<T* C::*>(field));
        a.count = count;
        return a;
    }
    // A double vector whose first `count` entries round into lo..hi.
    static constexpr Argument<C> integers(const char* name, const double* C::* field, Bound<C> lo, Bound<C> hi,
                                          Count<C> count) {
        Argument<C> a = line(name, Form::IntegerVector, ArrayKind::Double, Access::Read, field, lo, hi);
        a.count = count;
        return a;
    }
    // A cell array of arrays of the element's class, written unless it is const.
    template <class M, class Owner>
    static constexpr Argument<C> cells(const char* name, M Owner::* field, Grid<C> grid) {
        static_assert(std::is_base_of_v<Owner, C>, "the field must be one of the record's");
        static_assert(argument_table::CellField<M>::value, "a cell field is a MapGrid<T> or a T* const*");
        using T = typename argument_table::CellField<M>::Element;
        Argument<C> a = line(name, Form::Cells, argument_table::KindOf<std::remove_const_t<T>>::value,
                             argument_table::accessOf<T>(), static_cast<M C::*>(field));
        a.grid = grid;
        return a;
    }

private:
    static constexpr Argument<C> line(const char* name, Form form, ArrayKind kind, Access access,
                                      FieldPointer<C> field, Bound<C> lo = 0, Bound<C> hi = 0) {
        const ArgumentInfo info = {name, form, kind, access, lo.constant, hi.constant, lo.argument != nullptr,
                                   hi.argument != nullptr};
        return {info, field, lo, hi, {nullptr, nullptr, nullptr}, grid(nullptr)};
    }
};

template <class C>
struct Plugin;

// The intake of one call, as the plug-in's steps see it: the untyped intake
// (every function of host/intake.h takes it) and its table, so that a step
// names an argument by its field.
template <class C>
struct PluginIntake : Intake {
    const Plugin<C>* plugin;

    // The number (0-based) of the argument that fills `field`.
    template <class M, class Owner>
    int argument(M Owner::* field) const {
        const FieldPointer<C> wanted = static_cast<M C::*>(field);
        for (int k = 0; k < plugin->table.count; ++k) {
            if (plugin->arguments[k].field == wanted) return k;
        }
        failCall(*this, "tooLarge", "internal error: no argument fills the field asked for.");
    }
    // Unless `holds`, raises "<function>:<reason>" naming the argument of `field`.
    template <class Field, class... Values>
    void require(Field field, bool holds, const char* reason, const char* format, Values... values) const {
        if (!holds) failArgument(*this, argument(field), reason, format, values...);
    }
    template <class Field, class... Values>
    [[noreturn]] void fail(Field field, const char* reason, const char* format, Values... values) const {
        failArgument(*this, argument(field), reason, format, values...);
    }
    // Cell argument `field` must be a cell array with the cells of its grid.
    template <class Field>
    void checkCellCount(Field field, const C& call) const {
        const int k = argument(field);
        const Grid<C>& g = plugin->arguments[k].grid;
        cellArgument(*this, k, cellsOfGrid(g.rowCount(call), g.columnCount(call), g.cellRowCount(call)));
    }
};

template <class C>
using PluginStep = void (*)(const PluginIntake<C>& in, C& call);

template <class C>
struct Plugin {
    ArgumentTable table;
    const Argument<C>* arguments;
    PluginStep<C> run;
    PluginStep<C> checkScalars;
    PluginStep<C> checkArrays;

    // Checks of the scalars together, before any array is read.
    constexpr Plugin afterScalars(PluginStep<C> step) const {
        Plugin p = *this;
        p.checkScalars = step;
        return p;
    }
    // Checks that need the arrays, before any cell is read.
    constexpr Plugin afterArrays(PluginStep<C> step) const {
        Plugin p = *this;
        p.checkArrays = step;
        return p;
    }
};

namespace argument_table {
template <class C>
const ArgumentInfo& entryOf(const void* entries, int index) {
    return static_cast<const Argument<C>*>(entries)[index].info;
}
}  // namespace argument_table

template <class C, size_t N>
constexpr Plugin<C> plugin(const char* function, const Argument<C> (&arguments)[N],
                           PluginStep<typename argument_table::Same<C>::type> run) {
    static_assert(N <= kMaxArguments, "the intake keeps the scalars of at most kMaxArguments arguments");
    return {{function, static_cast<int>(N), arguments, argument_table::entryOf<C>}, arguments, run, nullptr, nullptr};
}

// The whole of a plug-in's entry: reads and checks every argument of the
// table into a record, in the order above, then runs the plug-in.
template <class C>
void runPlugin(const Plugin<C>& p, int nlhs, int nrhs, const mxArray* prhs[]) {
    C call = {};
    PluginIntake<C> in;
    in.plugin = &p;
    beginIntake(in, p.table, nlhs, nrhs, prhs);
    const int count = p.table.count;
    for (int k = 0; k < count; ++k) {
        const Argument<C>& a = p.arguments[k];
        if (!isScalarForm(a.info.form)) continue;
        const double value = readScalar(in, k, a.lo.of(call), a.hi.of(call));
        if (auto field = std::get_if<int32_t C::*>(&a.field)) call.**field = static_cast<int32_t>(value);
        if (auto field = std::get_if<double C::*>(&a.field)) call.**field = value;
    }
    reserveRegistry(in);
    if (p.checkScalars != nullptr) p.checkScalars(in, call);
    for (int k = 0; k < count; ++k) {
        const Argument<C>& a = p.arguments[k];
        if (a.info.form != Form::Array && a.info.form != Form::IntegerVector) continue;
        const int64_t need = a.count.of(call);
        std::visit(
            [&](auto field) {
                using M = typename argument_table::MemberType<decltype(field)>::type;
                if constexpr (std::is_pointer_v<M> && !argument_table::CellField<M>::value) {
                    if (a.info.form == Form::IntegerVector) {
                        if constexpr (std::is_same_v<M, const double*>) {
                            call.*field = integerVector(in, k, need, a.lo.of(call), a.hi.of(call));
                        }
                    } else {
                        call.*field = static_cast<M>(arrayData(in, k, need));
                    }
                }
            },
            a.field);
    }
    if (p.checkArrays != nullptr) p.checkArrays(in, call);
    for (int k = 0; k < count; ++k) {
        const Argument<C>& a = p.arguments[k];
        if (a.info.form != Form::Cells) continue;
        const int32_t rows = a.grid.rowCount(call);
        void** table = gatherCells(in, k, rows, a.grid.columnCount(call), a.grid.cellRowCount(call), a.grid.need(call));
        std::visit(
            [&](auto field) {
                using M = typename argument_table::MemberType<decltype(field)>::type;
                if constexpr (argument_table::CellField<M>::value) {
                    using T = typename argument_table::CellField<M>::Element;
                    T** maps = static_cast<T**>(static_cast<void*>(table));
                    if constexpr (std::is_same_v<M, MapGrid<T>>) {
                        call.*field = MapGrid<T>{maps, rows};
                    } else {
                        call.*field = maps;
                    }
                }
            },
            a.field);
    }
    checkSharing(in);
    p.run(in, call);
}
