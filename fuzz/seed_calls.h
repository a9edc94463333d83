#pragma once
// Small valid calls of one plug-in: the fuzz target's seeds besides the calls
// its adapter test records, and the valid calls from which the adapter test
// derives the generic bad calls of the plug-in's table
// (tests/cpp/table_bad_calls.cpp). Each plug-in's are in fuzz/seeds/<name>.cpp,
// which every binary of that plug-in links. A fuzz target checks, when it
// writes them, that the plug-in accepts each one; the adapter test checks
// that too, and that each fits the table.
#include <vector>

#include "host/own/own_host.h"

namespace fuzzseeds {

// The seed calls; the arrays live in ws.
std::vector<std::vector<const mxArray*>> seedCalls(ownhost::Workspace& ws);

}  // namespace fuzzseeds
