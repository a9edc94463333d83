#pragma once
// The fast path of mirror_columns: the same mirrored matrix, bit for bit,
// copying whole columns (see core/cpu_dispatch.h).
#include "maputil/mirror_columns.h"

// Writes the mirror of call.matrix into call.mirrored on the active
// instruction set. Returns false, doing nothing, when the plain loop is to run.
bool reverseColumnsFast(const MirrorColumnsCall& call);
