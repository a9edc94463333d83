// Linked into every adapter test: checks what each call the test makes
// through callMex leaves behind (ownhost::leftoverFault): a call that
// returned may leave only the pointer tables gathered from its cell
// arguments, and after the host's reclaim exactly the blocks live before the
// call remain, whether it returned or raised. A fault fails the running test.
#include <gtest/gtest.h>

#include "host/own/own_host.h"

namespace {

void checkCall(const ownhost::CallOutcome& outcome) {
    const std::string fault = ownhost::leftoverFault(outcome);
    if (!fault.empty()) {
        ADD_FAILURE() << "memory after a call with " << outcome.args.size() << " arguments"
                      << (outcome.raised ? " that raised" : "") << ": " << fault;
    }
}

struct Installer {
    Installer() { ownhost::addCallObserver(checkCall); }
} installer;

}  // namespace
