// equalize_f32 through its real mexFunction in the own host.
#include "host/own/own_host.h"

namespace {
typedef float EqualizeValue;
const char* const kFunction = "equalize_f32";
const mxClassID kMapClass = mxSINGLE_CLASS;
}  // namespace

#include "tests/cpp/equalize_adapter_cases.h"
