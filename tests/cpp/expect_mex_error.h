#pragma once
// The check every adapter's bad-call table makes: the call raises an error
// with this identifier, and its message names what it should.
#include <gtest/gtest.h>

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
