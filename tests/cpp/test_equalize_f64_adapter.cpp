// equalize_f64 through its real mexFunction in the own host.
#include "host/own/own_host.h"

namespace {
typedef double EqualizeValue;
const char* const kFunction = "equalize_f64";
const mxClassID kMapClass = mxDOUBLE_CLASS;
}  // namespace

#include "tests/cpp/equalize_adapter_cases.h"
