#pragma once
// The checks every adapter's bad-call table makes: the call raises an error
// with this identifier, its message names what it should, and it writes
// nothing (the bytes of every argument are as they were).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/own/own_host.h"

inline void expectMexError(int nlhs, const std::vector<const mxArray*>& args, const std::string& identifier,
                           const std::string& mentions = "") {
    try {
        ownhost::callMex(nlhs, args);
        ADD_FAILURE() << "no error, expected " << identifier;
    } catch (const ownhost::MexError& e) {
        EXPECT_EQ(e.identifier, identifier) << e.what();
        EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << e.what();
    }
}

// The bytes of every array reachable from the arguments, cells included, as
// stored (a compact array's temporary copy is not made).
inline std::vector<std::vector<unsigned char>> argumentBytes(const std::vector<const mxArray*>& args) {
    std::vector<std::vector<unsigned char>> all;
    std::function<void(const mxArray*)> add = [&](const mxArray* a) {
        if (a == nullptr) return;
        if (mxIsCell(a)) {
            for (size_t c = 0; c < mxGetNumberOfElements(a); ++c) add(mxGetCell(a, c));
            return;
        }
        if (a->storage != nullptr) all.push_back(*a->storage);
    };
    for (const mxArray* a : args) add(a);
    return all;
}

// One bad call of an adapter test's table: `spoil` makes one fault in a
// fixture of a valid call, whose `args` are then the call's arguments.
template <class Fixture>
struct BadCall {
    const char* what;
    std::function<void(Fixture&)> spoil;
    std::string identifier;
    std::string mentions;
    int nlhs = 0;
};

// Each call, made on a fresh fixture from `make`, raises its error naming
// what it should, writes nothing and leaves no memory behind.
template <class Fixture, class Make>
void expectBadCalls(const std::vector<BadCall<Fixture>>& cases, Make make) {
    for (const BadCall<Fixture>& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture a = make();
        c.spoil(a);
        const auto before = argumentBytes(a.args);
        expectMexError(c.nlhs, a.args, c.identifier, c.mentions);
        EXPECT_EQ(argumentBytes(a.args), before) << "a rejected call wrote";
        EXPECT_EQ(ownhost::liveBlockCount(), 0u);
    }
}
