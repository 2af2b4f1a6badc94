// Inputs the map reader fuzzers once found faults with, replayed through their entries.
// Each must be read with no fault, and with the outcome recorded in its file name:
// "-ok." for a picture that loads, anything else for one that is refused.
#include <gtest/gtest.h>

#include <string>

#include "support/fuzz_entries.h"
#include "support/regress_inputs.h"

namespace {

int runMapInput(const std::string& target, const Bytes& bytes)
{
    if (target == "bmp") return runBmpInput(bytes.data(), bytes.size());
    if (target == "cel") return runCelInput(bytes.data(), bytes.size());
    if (target == "gif") return runGifInput(bytes.data(), bytes.size());
    if (target == "jpeg") return runJpegInput(bytes.data(), bytes.size());
    if (target == "png") return runPngInput(bytes.data(), bytes.size());
    return runTgaInput(bytes.data(), bytes.size());
}

}  // namespace

TEST(MapRegression, SavedFuzzInputsAreReadWithTheirOutcome)
{
    for (const std::string target : {"bmp", "cel", "gif", "tga", "jpeg", "png"})
        for (const auto& [name, bytes] : regressionInputs(target)) {
            SCOPED_TRACE(target + "/" + name);
            int expected = name.find("-ok.") != std::string::npos ? 1 : 0;
            EXPECT_EQ(runMapInput(target, bytes), expected);
        }
}
