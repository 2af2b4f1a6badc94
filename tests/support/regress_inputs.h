// The saved inputs of one fuzz target, tests/regress/<target>/*, read whole for the
// regression suites, which replay them through the fuzz entries (support/fuzz_entries.h).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "support/chunk_builder.h"

// (file name, bytes) of every file in the target's folder, in name order.
std::vector<std::pair<std::string, Bytes>> regressionInputs(const std::string& target);
