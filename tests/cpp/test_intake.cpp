// The intake, driven through probe plug-ins written on the argument tables
// (host/argument_table.h) as the real adapters are, in the own host: each
// test picks the probe that mexFunction runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "core/call_settings.h"
#include "core/worker_pool.h"
#include "host/argument_table.h"
#include "host/own/own_host.h"

namespace {

// The plug-in under test, reached through one level of indirection because the program has a
// single mexFunction. usePlugin stores a call to runPlugin here, ownhost::callMex enters
// mexFunction, and that forwards its inputs to the stored call. An empty std::function throws
// std::bad_function_call, so a plug-in has to be chosen before the first call; the fixture's SetUp
// does that.
std::function<void(int, int, const mxArray**)> probe;

// C is deduced from the plug-in, so probes with different call structures all fit the one untyped
// slot.
template <class C>
void usePlugin(const Plugin<C>& plugin) {
    // The plug-in is captured by reference and used at each later call, so it must outlive the
    // probe. The ones in this file live at namespace scope; a temporary would dangle.
    probe = [&plugin](int nlhs, int nrhs, const mxArray** prhs) { runPlugin(plugin, nlhs, nrhs, prhs); };
}

// Two reals, and nothing done with them.
struct TwoReals {
    double first, second;
};
// Table order is argument order: with one input given, the missing one is reported as second.
const Argument<TwoReals> kTwoReals[] = {
    ArgumentsOf<TwoReals>::real("first", &TwoReals::first),
    ArgumentsOf<TwoReals>::real("second", &TwoReals::second),
};
// Set only by the run step below, so false after a failed call means the intake stopped before the
// plug-in's own work. SetUp clears it once per test, not once per call.
bool ran = false;
const Plugin<TwoReals> kTwoRealsProbe = plugin("probe", kTwoReals, [](const PluginIntake<TwoReals>&, TwoReals&) {
    ran = true;
});

}  // namespace

// Defined between the two unnamed namespaces because it needs external linkage. The outputs are
// left unnamed since no probe returns one.
void mexFunction(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    probe(nlhs, nrhs, prhs);
}

namespace {

using ownhost::MexError;

// The identifier of the error the call raises, or "" when it raises none.
std::string errorOf(int nlhs, const std::vector<const mxArray*>& args, std::string* message = nullptr) {
    // Only MexError is turned into a result; another exception type passes through and fails the
    // test.
    try {
        ownhost::callMex(nlhs, args);
    } catch (const MexError& e) {
        // Written only on an error, so a string reused over several calls keeps the text of the
        // last failure after a call that succeeds.
        if (message != nullptr) *message = e.what();
        return e.identifier;
    }
    return "";
}

// Gives each test its own workspace, a real scalar d of 1.0 that serves wherever a plain valid
// argument will do, and the two-reals probe as the default. Tests that need another table call
// usePlugin themselves, and the next SetUp puts the default back.
class IntakeTest : public testing::Test {
protected:
    ownhost::Workspace ws;
    mxArray* d = nullptr;
    void SetUp() override {
        d = ws.scalar(1.0);
        ran = false;
        usePlugin(kTwoRealsProbe);
    }
};

// The failing calls come first because ran is not reset between calls: the check that it is still
// false covers the three refusals, and only then do the valid calls set it. The null fourth input
// shows that a surplus argument need not even be an array.
TEST_F(IntakeTest, CountsOfArgumentsAndOutputs) {
    std::string message;
    EXPECT_EQ(errorOf(0, {d}, &message), "probe:notEnoughInputs");
    EXPECT_NE(message.find("the first missing one is second"), std::string::npos) << message;
    EXPECT_EQ(errorOf(0, {}), "probe:notEnoughInputs");
    EXPECT_EQ(errorOf(1, {d, d}), "probe:tooManyOutputs");
    EXPECT_FALSE(ran);
    EXPECT_EQ(errorOf(0, {d, d}), "");
    EXPECT_EQ(errorOf(0, {d, d, d, nullptr}), "");  // extra trailing inputs are ignored
    EXPECT_TRUE(ran);
}

// Four integers, each with its own range, and a bound that follows one.
struct Integers {
    int32_t tenOrLess, withinTen, nonNegative, any, upToTheFirst;
};
using IntegersTable = ArgumentsOf<Integers>;
// The last bound is not a constant but the value of tenOrLess plus -1. With a first argument of 4
// the fifth may be 0..3. The field it refers to stands earlier in the table.
const Argument<Integers> kIntegers[] = {
    IntegersTable::integer("tenOrLess", &Integers::tenOrLess, 0, 10),
    IntegersTable::integer("withinTen", &Integers::withinTen, -10, 10),
    IntegersTable::integer("nonNegative", &Integers::nonNegative, 0, IntegersTable::kMax),
    IntegersTable::integer("any", &Integers::any, IntegersTable::kMin, IntegersTable::kMax),
    IntegersTable::integer("upToTheFirst", &Integers::upToTheFirst, 0, IntegersTable::valueOf(&Integers::tenOrLess, -1)),
};
// A copy of what the run step received, kept so that the test can look at the converted values
// after the call has returned.
Integers readIntegers;
const Plugin<Integers> kIntegersProbe =
    plugin("probe", kIntegers, [](const PluginIntake<Integers>&, Integers& call) { readIntegers = call; });

TEST_F(IntakeTest, IntegerScalars) {
    struct Case {
        mxArray* value;
        int position;  // 0: 0..10, 1: -10..10, 2: 0..INT32_MAX, 3: INT32_MIN..INT32_MAX, 4: 0..first - 1
        std::string error;
        int32_t expected;
    };
    // The value 2.0 would be accepted at position 0, so the flag set on the array is the only
    // reason left for a refusal. The complex value below works the same way.
    mxArray* sparse = ws.scalar(2.0);
    sparse->sparse = true;
    mxArray* complexValue = ws.scalar(2.0);
    complexValue->complex = true;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {ws.scalar(2.5), 0, "", 3},
        {ws.scalar(-2.5), 1, "", -2},
        {ws.scalar(7, mxINT32_CLASS), 0, "", 7},
        {ws.scalar(1, mxLOGICAL_CLASS), 0, "", 1},
        {ws.scalar(3, mxUINT8_CLASS), 0, "", 3},
        {ws.scalar(2147483647.4), 2, "", INT32_MAX},
        {ws.scalar(2147483647.5), 3, "probe:outOfRange", 0},
        {ws.scalar(-2147483648.6), 3, "probe:outOfRange", 0},
        {ws.scalar(std::nan("")), 0, "probe:outOfRange", 0},
        {ws.scalar(inf), 0, "probe:outOfRange", 0},
        {ws.scalar(-0.6), 0, "probe:outOfRange", 0},
        {ws.scalar(11), 0, "probe:outOfRange", 0},
        {ws.scalar(3.4), 4, "", 3},  // the first is 4
        {ws.scalar(4), 4, "probe:outOfRange", 0},
        {ws.numeric(mxDOUBLE_CLASS, 1, 2), 0, "probe:notScalar", 0},
        {ws.numeric(mxDOUBLE_CLASS, 0, 0), 0, "probe:notScalar", 0},
        {ws.scalar(1, mxCHAR_CLASS), 0, "probe:notScalar", 0},
        {ws.cell(1, 1), 0, "probe:notScalar", 0},
        {sparse, 0, "probe:notScalar", 0},
        {complexValue, 0, "probe:notScalar", 0},
    };
    usePlugin(kIntegersProbe);
    const char* const names[] = {"tenOrLess", "withinTen", "nonNegative", "any", "upToTheFirst"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "argument " << c.position + 1);
        // A valid base call in which one argument is replaced. The fifth is 0 so that it stays
        // valid when a case changes the first: the smallest accepted first value is 1, which still
        // allows 0..0.
        std::vector<const mxArray*> args = {ws.scalar(4), d, d, d, ws.scalar(0)};
        args[c.position] = c.value;
        // The sentinel is reset for each case, otherwise a refused call would show the values of
        // the case before it. No case expects -999, so it can only mean that the run step did not
        // happen.
        readIntegers = {-999, -999, -999, -999, -999};
        std::string message;
        EXPECT_EQ(errorOf(0, args, &message), c.error) << message;
        // Listed in table order, so that a case's zero-based position picks its field here, its
        // name above and its argument in args.
        const int32_t got[] = {readIntegers.tenOrLess, readIntegers.withinTen, readIntegers.nonNegative,
                               readIntegers.any, readIntegers.upToTheFirst};
        if (c.error.empty()) {
            EXPECT_EQ(got[c.position], c.expected);
        } else {
            // Messages count arguments from 1 while position counts from 0: position 4 is named as
            // argument 5 (upToTheFirst).
            const std::string named = "argument " + std::to_string(c.position + 1) + " (" + names[c.position] + ")";
            EXPECT_NE(message.find(named), std::string::npos) << message;
            EXPECT_EQ(got[c.position], -999) << "the plug-in ran";
        }
    }
}

// An array of the field's class with `need` elements: (need, array).
template <class T>
struct OneArray {
    int32_t need;
    T* array;
};
// One table for each element type T. T decides which class is asked for, and whether it is const
// decides if the array counts as written in the sharing checks. The cases below show that uint32_t
// also takes a single array, whose elements have four bytes too.
template <class T>
const Argument<OneArray<T>> kOneArray[] = {
    ArgumentsOf<OneArray<T>>::integer("need", &OneArray<T>::need, 0, ArgumentsOf<OneArray<T>>::kMax),
    ArgumentsOf<OneArray<T>>::array("second", &OneArray<T>::array, ArgumentsOf<OneArray<T>>::countOf(&OneArray<T>::need)),
};
template <class T>
const Plugin<OneArray<T>> kOneArrayProbe = plugin("probe", kOneArray<T>, [](const PluginIntake<OneArray<T>>&, OneArray<T>&) {});

// An integer vector with entries 0..5: (count, values).
struct Entries {
    int32_t count;
    const double* values;
};
// The entries stay doubles, and the range applies to their rounded values: 5.4 counts as 5 and
// -0.5 as 0, both inside 0..5, while 5.5 counts as 6 and is refused. Only the first count entries
// are asked for.
const Argument<Entries> kEntries[] = {
    ArgumentsOf<Entries>::integer("count", &Entries::count, 0, 10),
    ArgumentsOf<Entries>::integers("values", &Entries::values, 0, 5, ArgumentsOf<Entries>::countOf(&Entries::count)),
};
const Plugin<Entries> kEntriesProbe = plugin("probe", kEntries, [](const PluginIntake<Entries>&, Entries&) {});

// A grid of rows x 1 single maps of `need` elements each: (rows, need, maps).
template <class T>
struct Maps {
    int32_t rows, need;
    MapGrid<T> maps;
};
// The first argument sets how many cells are needed and the second how many elements each must
// hold, so the cases can make either fall short on its own. As in OneArray, a const T marks the
// maps as read only.
template <class T>
const Argument<Maps<T>> kMaps[] = {
    ArgumentsOf<Maps<T>>::integer("rows", &Maps<T>::rows, 0, 10),
    ArgumentsOf<Maps<T>>::integer("need", &Maps<T>::need, 0, 100),
    ArgumentsOf<Maps<T>>::cells("maps", &Maps<T>::maps,
                                ArgumentsOf<Maps<T>>::grid(&Maps<T>::rows).holding(ArgumentsOf<Maps<T>>::countOf(&Maps<T>::need))),
};
template <class T>
const Plugin<Maps<T>> kMapsProbe = plugin("probe", kMaps<T>, [](const PluginIntake<Maps<T>>&, Maps<T>&) {});

// Each case pairs a probe with arguments that break at most one rule, or that come close to
// breaking one and must pass. Two of them ask for zero elements and show that class and missing
// cells then go unjudged: a char array passes as a double array, and an unassigned cell passes in
// a grid.
TEST_F(IntakeTest, ArraysAndCells) {
    mxArray* singles = ws.numeric(mxSINGLE_CLASS, 2, 3);
    // Builds a 1 x n cell array; a null entry stands for a cell that was never assigned. The array
    // singles used in most cases has 2 x 3 = 6 elements, hence the needs of 6 and 7.
    auto cells = [&](std::vector<mxArray*> content) {
        mxArray* c = ws.cell(1, content.size());
        for (size_t k = 0; k < content.size(); ++k) ws.setCell(c, k, content[k]);
        return c;
    };
    struct Case {
        const char* what;
        // The probes have different types, so a case holds a function that selects one instead of
        // a pointer to it.
        std::function<void()> use;
        std::vector<const mxArray*> args;
        std::string error;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {"single of 6", [] { usePlugin(kOneArrayProbe<const float>); }, {ws.scalar(6), singles}, "", ""},
        {"single short", [] { usePlugin(kOneArrayProbe<const float>); }, {ws.scalar(7), singles}, "probe:tooSmall",
         "argument 2 (second) must have at least 7 elements, got 6"},
        {"double asked", [] { usePlugin(kOneArrayProbe<const double>); }, {ws.scalar(1), singles}, "probe:wrongClass",
         "got single"},
        {"four bytes", [] { usePlugin(kOneArrayProbe<uint32_t>); }, {ws.scalar(6), singles}, "", ""},
        {"nothing read is not judged", [] { usePlugin(kOneArrayProbe<const double>); },
         {ws.scalar(0), ws.scalar(1, mxCHAR_CLASS)}, "", ""},
        {"entry 3 NaN", [] { usePlugin(kEntriesProbe); }, {ws.scalar(3), ws.doubles({1, 2, std::nan("")})},
         "probe:outOfRange", "argument 2 (values) entry 3"},
        {"entries round into 0..5", [] { usePlugin(kEntriesProbe); }, {ws.scalar(3), ws.doubles({1, 5.4, -0.5})}, "",
         ""},
        {"entry above 5", [] { usePlugin(kEntriesProbe); }, {ws.scalar(2), ws.doubles({1, 5.5})}, "probe:outOfRange",
         "entry 2"},
        {"not a cell", [] { usePlugin(kMapsProbe<const float>); }, {ws.scalar(1), ws.scalar(6), singles},
         "probe:wrongClass", "cell array"},
        {"too few cells", [] { usePlugin(kMapsProbe<const float>); }, {ws.scalar(5), ws.scalar(1), ws.cell(2, 2)},
         "probe:tooSmall", "argument 3 (maps) must have at least 5 cells"},
        {"a single map", [] { usePlugin(kMapsProbe<const float>); }, {ws.scalar(1), ws.scalar(6), cells({singles})}, "",
         ""},
        {"a double map", [] { usePlugin(kMapsProbe<const float>); },
         {ws.scalar(1), ws.scalar(6), cells({ws.numeric(mxDOUBLE_CLASS, 2, 3)})}, "probe:wrongClass", "cell 1"},
        {"an unassigned cell", [] { usePlugin(kMapsProbe<const float>); },
         {ws.scalar(2), ws.scalar(1), cells({singles, nullptr})}, "probe:missingCell", "cell 2"},
        {"an unassigned cell not read", [] { usePlugin(kMapsProbe<const float>); },
         {ws.scalar(2), ws.scalar(0), cells({singles, nullptr})}, "", ""},
        {"a map too small", [] { usePlugin(kMapsProbe<const float>); },
         {ws.scalar(2), ws.scalar(6), cells({singles, ws.numeric(mxSINGLE_CLASS, 1, 5)})}, "probe:tooSmall", "cell 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.use();
        std::string message;
        EXPECT_EQ(errorOf(0, c.args, &message), c.error) << message;
        // An empty text means that only the identifier, or its absence, is checked.
        if (!c.mentions.empty()) {
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        }
    }
}

// Two arrays of `count` elements, each written unless its class is const.
template <class First, class Second>
struct Pair {
    int32_t count;
    First* first;
    Second* second;
};
// Both arrays get the same required length, and the constness of F and S makes each one read or
// written independently. That gives the four combinations the sharing test needs from a single
// table.
template <class F, class S>
const Argument<Pair<F, S>> kPair[] = {
    ArgumentsOf<Pair<F, S>>::integer("count", &Pair<F, S>::count, 0, 1000),
    ArgumentsOf<Pair<F, S>>::array("first", &Pair<F, S>::first, ArgumentsOf<Pair<F, S>>::countOf(&Pair<F, S>::count)),
    ArgumentsOf<Pair<F, S>>::array("second", &Pair<F, S>::second, ArgumentsOf<Pair<F, S>>::countOf(&Pair<F, S>::count)),
};
template <class F, class S>
const Plugin<Pair<F, S>> kPairProbe = plugin("probe", kPair<F, S>, [](const PluginIntake<Pair<F, S>>&, Pair<F, S>&) {});

// Sharing matters only if at least one side is written, since the write would change the other
// argument's data. The read and written roles are tried in both orders, so the outcome may not
// depend on which argument comes first in the table.
TEST_F(IntakeTest, SharingOfWrittenArrays) {
    mxArray* a = ws.numeric(mxSINGLE_CLASS, 4, 4);
    mxArray* aCopy = ws.sharedCopy(a);
    mxArray* b = ws.numeric(mxSINGLE_CLASS, 4, 4);
    // An empty array has no element that a write could reach, so two written empties pass even
    // though one is a shared copy of the other.
    mxArray* empty = ws.numeric(mxSINGLE_CLASS, 0, 0);
    mxArray* emptyCopy = ws.sharedCopy(empty);
    struct Case {
        const char* what;
        std::function<void()> use;
        mxArray* first;
        mxArray* second;
        int count;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"distinct arrays", [] { usePlugin(kPairProbe<float, const float>); }, a, b, 16, ""},
        {"written shares with read", [] { usePlugin(kPairProbe<float, const float>); }, a, aCopy, 16,
         "probe:sharedData"},
        {"read shares with written", [] { usePlugin(kPairProbe<const float, float>); }, aCopy, a, 16,
         "probe:sharedData"},
        {"two reads may share", [] { usePlugin(kPairProbe<const float, const float>); }, a, aCopy, 16, ""},
        {"empty arrays share nothing", [] { usePlugin(kPairProbe<float, float>); }, empty, emptyCopy, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.use();
        std::string message;
        EXPECT_EQ(errorOf(0, {ws.scalar(c.count), c.first, c.second}, &message), c.error) << message;
        if (!c.error.empty()) {
            EXPECT_NE(message.find("shares its data with"), std::string::npos) << message;
        }
    }
    // One array in two cells of a written cell array (what repmat makes).
    mxArray* repeated = ws.cell(2, 1);
    // The same array goes into both cells, so writing the first map would change the second. The
    // error names the later cell first, then the one it collides with.
    ws.setCell(repeated, 0, b);
    ws.setCell(repeated, 1, b);
    usePlugin(kMapsProbe<float>);
    std::string message;
    EXPECT_EQ(errorOf(0, {ws.scalar(2), ws.scalar(1), repeated}, &message), "probe:sharedData");
    EXPECT_NE(message.find("argument 3 (maps), cell 2 shares its data with argument 3 (maps), cell 1"),
              std::string::npos)
        << message;
    // A written one-element array that is a scalar argument's data.
    mxArray* count = ws.scalar(1);
    // The scalar 1 is both the count and the single element of the written array. Scalars must
    // therefore take part in the sharing check although they are already converted, as a write
    // would alter the caller's first argument.
    usePlugin(kOneArrayProbe<double>);
    EXPECT_EQ(errorOf(0, {count, ws.sharedCopy(count)}, &message), "probe:sharedData");
    EXPECT_NE(message.find("argument 2 (second) shares its data with argument 1 (need)"), std::string::npos)
        << message;
}

TEST_F(IntakeTest, SharingSweepFindsOverlapBehindALongerReadBlock) {
    // A read block that spans two later blocks; the written one is the last.
    mxArray* big = ws.numeric(mxSINGLE_CLASS, 100, 1);
    // The copy has its own header, so shortening it leaves big at 100 elements. Both still meet
    // the count of 10, and the refusal can come only from the common data. The two lengths differ,
    // so the overlap has to be found from the address ranges, not from equal sizes.
    mxArray* inside = ws.sharedCopy(big);
    inside->rows = 10;  // same start, shorter: models a view into the same data
    usePlugin(kPairProbe<const float, float>);
    EXPECT_EQ(errorOf(0, {ws.scalar(10), big, inside}), "probe:sharedData");
}

// A successful call is measured through its report, a failing one through the host's live block
// count, because errorOf does not hand back a report. The wrong array is a double with one element
// where 16 singles are needed; the identifier shows that class is judged before size.
TEST_F(IntakeTest, RegistryIsReleasedAndErrorsLeaveNothingBehind) {
    mxArray* a = ws.numeric(mxSINGLE_CLASS, 4, 4);
    usePlugin(kOneArrayProbe<float>);
    const ownhost::CallReport report = ownhost::callMex(0, {ws.scalar(16), a});
    EXPECT_EQ(report.blocksAllocated, 1u);  // the sharing registry
    EXPECT_TRUE(report.leftoverBytes.empty());
    EXPECT_EQ(errorOf(0, {ws.scalar(16), ws.scalar(1.0)}), "probe:wrongClass");
    EXPECT_EQ(ownhost::liveBlockCount(), 0u);
}

// The steps of a plug-in run in their order, and name arguments by field.
struct Steps {
    int32_t first;
    const double* values;
    MapGrid<const float> maps;
};
// Each step appends its own word, so this records both which steps ran and in what order. It has
// to be cleared before each call.
std::string stepsSeen;
const Argument<Steps> kSteps[] = {
    ArgumentsOf<Steps>::integer("first", &Steps::first, 0, 10),
    ArgumentsOf<Steps>::array("values", &Steps::values, ArgumentsOf<Steps>::countOf(&Steps::first)),
    ArgumentsOf<Steps>::cells("maps", &Steps::maps, ArgumentsOf<Steps>::grid(&Steps::first).holding(ArgumentsOf<Steps>::countOf(&Steps::first))),
};
// The run step is given first and the other two are attached to the result, so the order in the
// source is not the order of execution. The steps pass a member pointer to require, which turns it
// into the argument's number and name.
const Plugin<Steps> kStepsProbe =
    plugin("probe", kSteps,
           [](const PluginIntake<Steps>& in, Steps& call) {
               stepsSeen += "run";
               in.require(&Steps::values, call.values[0] >= 0, "outOfRange", "must start at 0 or above.");
           })
        .afterScalars([](const PluginIntake<Steps>& in, Steps& call) {
            stepsSeen += "scalars ";
            // Refuses one value that the table's range 0..10 accepts, so an error for 3 must come
            // from this step.
            in.require(&Steps::first, call.first != 3, "outOfRange", "may not be %d.", call.first);
        })
        .afterArrays([](const PluginIntake<Steps>&, Steps& call) {
            // A null map table here proves that the cells have not been gathered yet when the
            // arrays step runs.
            stepsSeen += call.maps.maps == nullptr ? "arrays " : "arrays after the cells? ";
        });

TEST_F(IntakeTest, StepsRunInTheirOrderAndNameArgumentsByField) {
    usePlugin(kStepsProbe);
    mxArray* maps = ws.cell(2, 1);
    ws.setCell(maps, 0, ws.numeric(mxSINGLE_CLASS, 2, 1));
    ws.setCell(maps, 1, ws.numeric(mxSINGLE_CLASS, 2, 1));
    stepsSeen.clear();
    EXPECT_EQ(errorOf(0, {ws.scalar(2), ws.doubles({1, 2}), maps}), "");
    EXPECT_EQ(stepsSeen, "scalars arrays run");
    std::string message;
    stepsSeen.clear();
    // With a first argument of 3, the two-element vector and the two cells are too short as well.
    // The error still concerns the scalar, because its step runs before the arrays are judged.
    EXPECT_EQ(errorOf(0, {ws.scalar(3), ws.doubles({1, 2}), maps}, &message), "probe:outOfRange");
    EXPECT_NE(message.find("argument 1 (first) may not be 3."), std::string::npos) << message;
    EXPECT_EQ(stepsSeen, "scalars ");
    stepsSeen.clear();
    // The word run is recorded although the call fails, since that step appends it before it
    // checks the first value.
    EXPECT_EQ(errorOf(0, {ws.scalar(2), ws.doubles({-1, 2}), maps}, &message), "probe:outOfRange");
    EXPECT_NE(message.find("argument 2 (values) must start at 0 or above."), std::string::npos) << message;
    EXPECT_EQ(stepsSeen, "scalars arrays run");
}

// Sets (or with null unsets) an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        // Copied into a string because the pointer from getenv may stop being valid once the
        // variable is changed.
        if (hadOld_) old_ = old;
        set(value);
    }
    // hadOld_ keeps a variable that was absent apart from one that was set to an empty string.
    ~ScopedEnvironment() { set(hadOld_ ? old_.c_str() : nullptr); }

private:
    void set(const char* value) {
#if defined(_WIN32)
        // On Windows an empty value removes the variable, which makes it the counterpart of
        // unsetenv.
        _putenv_s(name_, value == nullptr ? "" : value);
#else
        if (value == nullptr) {
            unsetenv(name_);
        } else {
            setenv(name_, value, 1);
        }
#endif
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* name_;
    bool hadOld_ = false;
    std::string old_;
};

// The count is read after each call without a reload in between, so the environment must be looked
// at anew each time. OMP_NUM_THREADS is removed for the whole test, or a value from the
// surrounding shell would decide the last block, which expects the default.
TEST_F(IntakeTest, ThreadCountFromTheEnvironmentAtEveryCall) {
    ScopedEnvironment omp("OMP_NUM_THREADS", nullptr);
    {
        ScopedEnvironment threads("KERNELS_THREADS", "7");
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), 7);
        ScopedEnvironment other("OMP_NUM_THREADS", "3");
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), 7) << "KERNELS_THREADS comes before OMP_NUM_THREADS";
    }
    {
        ScopedEnvironment threads("KERNELS_THREADS", nullptr);
        ScopedEnvironment other("OMP_NUM_THREADS", "3");
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), 3);
    }
    {
        ScopedEnvironment threads("KERNELS_THREADS", nullptr);
        EXPECT_EQ(errorOf(0, {d, d}), "");
        EXPECT_EQ(callThreadCount(), std::min(processCpuCount(), kMaxThreads));
    }
}

// Each unacceptable thread count has to be quoted in the message, so the user sees which setting
// to change. The list covers zero, a negative, words, a fraction, exponent notation and a number
// beyond 32 bits.
TEST_F(IntakeTest, BadThreadsAndBadSimdBeforeAnythingIsRead) {
    for (const char* value : {"0", "-2", "many", "4.5", "1e3", "99999999999"}) {
        ScopedEnvironment threads("KERNELS_THREADS", value);
        std::string message;
        EXPECT_EQ(errorOf(0, {d, d}, &message), "probe:badThreads") << value;
        EXPECT_NE(message.find("KERNELS_THREADS"), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("'") + value + "'"), std::string::npos) << message;
    }
    for (const char* value : {"avx512", "fast", "sse"}) {
        ScopedEnvironment simd("KERNELS_SIMD", value);
        std::string message;
        EXPECT_EQ(errorOf(0, {d, d}, &message), "probe:badSimd") << value;
        EXPECT_NE(message.find("KERNELS_SIMD"), std::string::npos) << message;
        EXPECT_NE(message.find(value), std::string::npos) << message;
    }
    // This has to stay ahead of the loop below, whose successful calls set ran.
    EXPECT_FALSE(ran) << "an environment error must come before the arguments are read";
    const SimdTarget all[4] = {SimdTarget::Plain, SimdTarget::Sse2, SimdTarget::Avx2, SimdTarget::Neon};
    for (SimdTarget t : all) {
        ScopedEnvironment simd("KERNELS_SIMD", simdTargetName(t));
        // Which targets exist depends on the machine, so both outcomes are valid. A known target
        // that cannot run here gives the same identifier as an unknown name instead of silently
        // falling back to another.
        if (simdTargetAvailable(t)) {
            EXPECT_EQ(errorOf(0, {d, d}), "") << simdTargetName(t);
            EXPECT_EQ(activeSimdTarget(), t) << "the call runs on the target named";
        } else {
            EXPECT_EQ(errorOf(0, {d, d}), "probe:badSimd") << simdTargetName(t) << " is not available here";
        }
    }
    // Follows calls that each named a target, so it would notice a choice that outlived its call.
    ScopedEnvironment simd("KERNELS_SIMD", nullptr);
    EXPECT_EQ(errorOf(0, {d, d}), "");
    EXPECT_EQ(activeSimdTarget(), bestSimdTarget()) << "no cap left from an earlier call";
}

// Clearing the plug-in must stop the worker threads, as they could not go on running code that has
// been unloaded. The second round shows that the pool can be started and joined again after a
// clear.
TEST_F(IntakeTest, UnloadJoinsTheWorkers) {
    EXPECT_EQ(errorOf(0, {d, d}), "");  // registers the clean-up
    auto body = [](int64_t, int32_t) {};
    runChunks(4, 8, body);
    EXPECT_GE(workerPoolSize(), 1);
    ownhost::clearMex();
    EXPECT_EQ(workerPoolSize(), 0);
    EXPECT_EQ(errorOf(0, {d, d}), "");
    runChunks(4, 8, body);  // and they start again
    EXPECT_GE(workerPoolSize(), 1);
    ownhost::clearMex();
}

}  // namespace
