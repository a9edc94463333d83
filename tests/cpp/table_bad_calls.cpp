// Compiled into every adapter's test (KERNELS_PLUGIN names the plug-in): the
// bad calls that every argument table implies, each made from the plug-in's
// first seed call (fuzz/seeds/<name>.cpp) by spoiling one thing: too few
// inputs, an output asked for, and for each argument what its line in the
// table rules out: a scalar that is not one or lies outside its range, an
// array of another class or with too few elements, a cell argument that is
// not a cell array, a cell that is unassigned, empty or of another class, two
// cells of a written grid sharing one map. Each call must raise the error
// its reason names, name the argument (and the cell), write nothing and
// leave no memory behind. The seed calls themselves must fit the table and
// be accepted. The adapter tests keep the bad calls particular to a plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/seed_calls.h"
#include "host/intake.h"
#include "host/own/own_host.h"
#include "tests/cpp/expect_mex_error.h"

namespace {

using ownhost::Workspace;
typedef std::vector<const mxArray*> Args;

std::string argumentText(int k) {
    return "argument " + std::to_string(k + 1) + " (" + pluginArguments()[k].name + ")";
}

struct BadCall {
    std::string what;
    std::function<void(Workspace&, Args&)> spoil;
    std::string reason;
    std::string mentions;
    int nlhs = 0;
};

// Outcome of the first seed call spoiled by `spoil`: "" when accepted, else
// the error's reason; the message in *message. Checks that a rejected call
// wrote nothing and that no call leaves memory behind.
std::string outcomeOf(const std::function<void(Workspace&, Args&)>& spoil, int nlhs, std::string* message) {
    Workspace ws;
    Args args = fuzzseeds::seedCalls(ws).at(0);
    spoil(ws, args);
    const auto before = argumentBytes(args);
    std::string reason;
    try {
        ownhost::callMex(nlhs, args);
    } catch (const ownhost::MexError& e) {
        const std::string prefix = std::string(KERNELS_PLUGIN) + ":";
        EXPECT_EQ(e.identifier.compare(0, prefix.size(), prefix), 0) << e.identifier;
        reason = e.identifier.substr(prefix.size());
        *message = e.what();
        EXPECT_EQ(argumentBytes(args), before) << "a rejected call wrote";
    }
    EXPECT_EQ(ownhost::liveBlockCount(), 0u);
    return reason;
}

mxArray* arrayOfClass(Workspace& ws, mxClassID id, size_t count) {
    return ws.numeric(id, count, 1);
}

// A class the argument's kind refuses.
mxClassID otherClass(ArrayKind kind) {
    return kind == ArrayKind::Double ? mxSINGLE_CLASS : mxDOUBLE_CLASS;
}
mxClassID classOf(ArrayKind kind) {
    return kind == ArrayKind::Double ? mxDOUBLE_CLASS : mxSINGLE_CLASS;
}

std::vector<BadCall> badCallsOfTheTable(const Args& seed) {
    const ArgumentTable& table = pluginArguments();
    std::vector<BadCall> calls = {
        {"too few inputs", [](Workspace&, Args& a) { a.resize(a.size() - 1); }, "notEnoughInputs",
         std::string("the first missing one is ") + table[table.count - 1].name},
        {"no inputs", [](Workspace&, Args& a) { a.clear(); }, "notEnoughInputs",
         std::string("the first missing one is ") + table[0].name},
        {"an output asked for", [](Workspace&, Args&) {}, "tooManyOutputs", "returns no outputs", 1},
    };
    auto put = [](int k, std::function<mxArray*(Workspace&, const mxArray*)> make) {
        return [k, make](Workspace& ws, Args& a) { a[k] = make(ws, a[k]); };
    };
    auto value = [&](int k, double v) { return put(k, [v](Workspace& ws, const mxArray*) { return ws.scalar(v); }); };
    for (int k = 0; k < table.count; ++k) {
        const ArgumentInfo& info = table[k];
        const std::string named = argumentText(k);
        const size_t count = mxGetNumberOfElements(seed[k]);
        if (isScalarForm(info.form)) {
            calls.push_back({named + " a vector", put(k, [](Workspace& ws, const mxArray*) { return ws.doubles({1, 2}); }),
                             "notScalar", named});
            calls.push_back({named + " text", put(k, [](Workspace& ws, const mxArray*) { return ws.scalar(1, mxCHAR_CLASS); }),
                             "notScalar", named});
            calls.push_back({named + " a cell", put(k, [](Workspace& ws, const mxArray*) { return ws.cell(1, 1); }),
                             "notScalar", named});
            std::vector<double> outside;
            switch (info.form) {
                case Form::IntegerScalar:
                    outside = {std::nan(""), INFINITY, 3e9, -3e9};
                    if (!info.loFollows && info.lo > INT32_MIN) outside.push_back(static_cast<double>(info.lo) - 1);
                    if (info.hiFollows) outside.push_back(INT32_MAX);
                    if (!info.hiFollows && info.hi < INT32_MAX) outside.push_back(static_cast<double>(info.hi) + 1);
                    break;
                case Form::FiniteScalar: outside = {std::nan(""), INFINITY, -INFINITY}; break;
                case Form::PositiveScalar: outside = {0, -1, std::nan(""), INFINITY}; break;
                case Form::AboveZeroScalar: outside = {0, -1, std::nan(""), -INFINITY}; break;
                default: break;
            }
            for (double v : outside) {
                calls.push_back({named + " = " + std::to_string(v), value(k, v), "outOfRange", named});
            }
            continue;
        }
        if (info.form == Form::Cells) {
            calls.push_back({named + " not a cell array", value(k, 1), "wrongClass", named + " must be a cell array"});
            calls.push_back({named + " no cells", put(k, [](Workspace& ws, const mxArray*) { return ws.cell(0, 0); }),
                             "tooSmall", named});
            continue;
        }
        // Arrays and integer vectors.
        const ArrayKind kind = info.kind;
        calls.push_back({named + " of another class",
                         put(k, [kind, count](Workspace& ws, const mxArray*) {
                             return arrayOfClass(ws, otherClass(kind), count);
                         }),
                         "wrongClass", named});
        calls.push_back({named + " complex",
                         put(k, [](Workspace& ws, const mxArray* a) {
                             mxArray* copy = ws.numeric(mxGetClassID(a), mxGetNumberOfElements(a), 1);
                             copy->complex = true;
                             return copy;
                         }),
                         "wrongClass", named});
        calls.push_back({named + " empty",
                         put(k, [kind](Workspace& ws, const mxArray*) { return arrayOfClass(ws, classOf(kind), 0); }),
                         "tooSmall", named});
        if (info.form == Form::IntegerVector) {
            std::vector<double> firstEntries = {std::nan(""), INFINITY, 3e9};
            if (!info.loFollows && info.lo > INT32_MIN) firstEntries.push_back(static_cast<double>(info.lo) - 1);
            if (info.hiFollows) firstEntries.push_back(INT32_MAX);
            for (double v : firstEntries) {
                calls.push_back({named + " entry 1 = " + std::to_string(v),
                                 put(k, [v](Workspace& ws, const mxArray* a) {
                                     std::vector<double> entries(ownhost::dataOf<double>(a),
                                                                 ownhost::dataOf<double>(a) + mxGetNumberOfElements(a));
                                     entries[0] = v;
                                     return ws.doubles(entries);
                                 }),
                                 "outOfRange", named + " entry 1"});
            }
        }
    }
    return calls;
}

TEST(TableBadCalls, TheSeedCallsFitTheTableAndAreAccepted) {
    const ArgumentTable& table = pluginArguments();
    Workspace ws;
    const std::vector<Args> seeds = fuzzseeds::seedCalls(ws);
    ASSERT_FALSE(seeds.empty()) << "fuzz/seeds/" << KERNELS_PLUGIN << ".cpp makes no call";
    for (size_t s = 0; s < seeds.size(); ++s) {
        SCOPED_TRACE("seed call " + std::to_string(s + 1));
        const Args& args = seeds[s];
        ASSERT_EQ(args.size(), static_cast<size_t>(table.count));
        for (int k = 0; k < table.count; ++k) {
            const ArgumentInfo& info = table[k];
            const mxArray* a = args[k];
            SCOPED_TRACE(argumentText(k));
            if (isScalarForm(info.form)) {
                EXPECT_TRUE(mxIsNumeric(a) && mxGetNumberOfElements(a) == 1);
            } else if (info.form == Form::Cells) {
                EXPECT_TRUE(mxIsCell(a));
            } else if (info.kind == ArrayKind::Double) {
                EXPECT_EQ(mxGetClassID(a), mxDOUBLE_CLASS);
            } else {
                EXPECT_EQ(ownhost::elementSize(mxGetClassID(a)), 4u);
            }
        }
        EXPECT_NO_THROW(ownhost::callMex(0, args));
    }
}

TEST(TableBadCalls, EveryArgumentRefusesWhatItsLineRulesOut) {
    Workspace ws;
    const Args seed = fuzzseeds::seedCalls(ws).at(0);
    for (const BadCall& c : badCallsOfTheTable(seed)) {
        SCOPED_TRACE(c.what);
        std::string message;
        EXPECT_EQ(outcomeOf(c.spoil, c.nlhs, &message), c.reason) << message;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    }
}

// The cells of a cell argument: every cell the call reads refuses an
// unassigned cell, an empty one and one of another class, naming itself;
// the call may read only some (a plug-in that draws one image), but at
// least one. In a written grid two cells may not share one map.
TEST(TableBadCalls, EveryCellArgumentRefusesBadCells) {
    const ArgumentTable& table = pluginArguments();
    Workspace ws;
    const Args seed = fuzzseeds::seedCalls(ws).at(0);
    for (int k = 0; k < table.count; ++k) {
        const ArgumentInfo& info = table[k];
        if (info.form != Form::Cells) continue;
        const std::string named = argumentText(k);
        const size_t cells = mxGetNumberOfElements(seed[k]);
        struct Spoiled {
            const char* what;
            std::function<mxArray*(Workspace&, const mxArray*)> cell;
            const char* reason;
            const char* says;
        };
        const ArrayKind kind = info.kind;
        const std::vector<Spoiled> spoiled = {
            {"unassigned", [](Workspace&, const mxArray*) { return nullptr; }, "missingCell", "holds no array"},
            {"empty", [kind](Workspace& ws, const mxArray*) { return arrayOfClass(ws, classOf(kind), 0); }, "missingCell",
             "is empty"},
            {"of another class",
             [kind](Workspace& ws, const mxArray* old) {
                 return arrayOfClass(ws, otherClass(kind), mxGetNumberOfElements(old));
             },
             "wrongClass", "must be"},
        };
        for (const Spoiled& s : spoiled) {
            SCOPED_TRACE(named + ", a cell " + s.what);
            size_t refused = 0;
            for (size_t c = 0; c < cells && refused == 0; ++c) {
                std::string message;
                const std::string reason = outcomeOf(
                    [&](Workspace& w, Args& a) {
                        mxArray* grid = const_cast<mxArray*>(a[k]);
                        w.setCell(grid, c, s.cell(w, mxGetCell(grid, c)));
                    },
                    0, &message);
                if (reason.empty()) continue;  // a cell the call does not read
                ++refused;
                EXPECT_EQ(reason, s.reason) << message;
                EXPECT_NE(message.find(named + ", cell " + std::to_string(c + 1) + ", " + s.says), std::string::npos)
                    << message;
            }
            EXPECT_EQ(refused, 1u) << "no cell of the seed call is read";
        }
        if (info.access != Access::Written || cells < 2) continue;
        SCOPED_TRACE(named + ", two cells sharing one map");
        std::string message;
        const std::string reason = outcomeOf(
            [&](Workspace& w, Args& a) {
                mxArray* grid = const_cast<mxArray*>(a[k]);
                const bool firstLarger = mxGetNumberOfElements(mxGetCell(grid, 0)) >= mxGetNumberOfElements(mxGetCell(grid, 1));
                const size_t from = firstLarger ? 0 : 1;
                w.setCell(grid, 1 - from, w.sharedCopy(mxGetCell(grid, from)));
            },
            0, &message);
        EXPECT_EQ(reason, "sharedData") << message;
        EXPECT_NE(message.find(named + ", cell"), std::string::npos) << message;
    }
}

}  // namespace
