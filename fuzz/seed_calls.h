#pragma once
// Small valid calls of each plug-in, built from its documented argument list:
// the fuzz targets' seeds besides the calls their adapter tests record. A
// fuzz target checks, when it writes them, that the plug-in accepts each one.
#include <string>
#include <vector>

#include "host/own/own_host.h"

namespace fuzzseeds {

// The seed calls of the plug-in (none for an unknown name); the arrays live in ws.
std::vector<std::vector<const mxArray*>> seedCalls(const std::string& plugin, ownhost::Workspace& ws);

}  // namespace fuzzseeds
