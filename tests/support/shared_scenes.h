// The real-scene corpus that lies beside a checkout (../shared/scenes). A plain
// clone has none: the tests that need it say so in one line and are reported as
// skipped; tests that also read Debian's test models run those first.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

inline std::string sharedScenesFolder()
{
    return std::filesystem::path(VORANTIX_SHARED_DIR "/scenes").lexically_normal().string();
}

inline bool haveSharedScenes()
{
    std::error_code error;
    return std::filesystem::is_directory(sharedScenesFolder(), error);
}

// Ends the current test as skipped when the corpus is missing.
#define SKIP_WITHOUT_SHARED_SCENES()                                                                                   \
    do {                                                                                                               \
        if (!haveSharedScenes()) GTEST_SKIP() << "no real-scene folder " << sharedScenesFolder();                      \
    } while (0)
