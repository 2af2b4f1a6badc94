// Inputs the scene fuzzer once found faults with, replayed through its own entry: each
// must load, draw its frame and release with no fault and leave a consistent scene.
#include <gtest/gtest.h>

#include "support/fuzz_entries.h"
#include "support/regress_inputs.h"

TEST(SceneRegression, SavedFuzzInputsLoadDrawAndRelease)
{
    auto inputs = regressionInputs("scene");
    ASSERT_FALSE(inputs.empty());
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        SceneRunResult result = runSceneInput(bytes.data(), bytes.size());
        EXPECT_TRUE(result.consistent);
    }
}
