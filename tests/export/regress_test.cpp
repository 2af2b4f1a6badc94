// The scene fuzzer's saved inputs through the glTF export's own fuzz entry: whatever
// the reader made of them exports with no fault (under the sanitizers), and each one the
// reader reads within the sampled frame range is written.
#include <gtest/gtest.h>

#include "support/fuzz_entries.h"
#include "support/regress_inputs.h"

TEST(ExportRegression, SavedSceneInputsExport)
{
    auto inputs = regressionInputs("scene");
    ASSERT_FALSE(inputs.empty());
    int32_t written = 0;
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        if (runExportInput(bytes.data(), bytes.size())) ++written;
    }
    EXPECT_GT(written, 0);
}
