// Inputs the map reader fuzzers once found faults with, replayed through their entries.
// Each must be read with no fault, and with the outcome recorded in its file name:
// "-ok." for a picture that loads, anything else for one that is refused.
#include <gtest/gtest.h>

#include <string>

#include "support/fuzz_entries.h"
#include "support/regress_inputs.h"

TEST(MapRegression, SavedFuzzInputsAreReadWithTheirOutcome)
{
    for (const MapFormatRow& format : mapFormats)
        for (const auto& [name, bytes] : regressionInputs(format.name)) {
            SCOPED_TRACE(std::string(format.name) + "/" + name);
            int expected = name.find("-ok.") != std::string::npos ? 1 : 0;
            EXPECT_EQ(runMapInput(format.format, bytes.data(), bytes.size()), expected);
        }
}
