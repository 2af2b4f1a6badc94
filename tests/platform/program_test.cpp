// A child program behind a pipe: found on PATH, fed, and its end reported; a
// write to a child that has gone fails instead of killing the writer, and a child
// that makes no progress is stopped instead of waited on for ever.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/program.h"

namespace {

// Sets or unsets PATH for the life of the value.
struct ScopedPath {
    std::string saved;
    bool wasSet;
    explicit ScopedPath(const char* value)
    {
        const char* old = std::getenv("PATH");
        wasSet = old != nullptr;
        if (old) saved = old;
        if (value)
            setenv("PATH", value, 1);
        else
            unsetenv("PATH");
    }
    ~ScopedPath()
    {
        if (wasSet)
            setenv("PATH", saved.c_str(), 1);
        else
            unsetenv("PATH");
    }
};

TEST(ChildProgram, FoundOnThePath)
{
    // An executable named like the program in the current directory, which is never
    // searched unless PATH names it.
    const std::string here = (std::filesystem::temp_directory_path() / "vorantix-path-XXXXXX").string();
    std::string folder = here;
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string own = folder + "/own-program";
    std::ofstream(own) << "#!/bin/sh\n";
    chmod(own.c_str(), 0755);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    struct Case {
        const char* path;  // null: unset
        const char* name;
        const char* found;  // null: not found
    };
    const Case cases[] = {
        {"/nonexistent:/bin:/usr/bin", "sh", "/bin/sh"},
        {"/nonexistent:/proc", "sh", nullptr},
        {nullptr, "sh", "/usr/bin/sh"},  // unset: /usr/bin:/bin
        {"", "sh", nullptr},             // set but empty: no directory at all
        {"/bin", "no-such-program-anywhere", nullptr},
        {":/nonexistent:", "own-program", nullptr},  // empty entries are not the current directory
        {".", "own-program", "./own-program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path ? c.path : "(unset)") + " " + c.name);
        ScopedPath path(c.path);
        char found[4096];
        EXPECT_EQ(platformFindProgram(c.name, found, sizeof found), c.found != nullptr);
        EXPECT_EQ(platformProgramOnPath(c.name), c.found != nullptr);
        if (c.found) {
            EXPECT_STREQ(found, c.found);
        }
        // Starting uses the same lookup: what the check does not find does not start.
        const char* argv[] = {c.name, nullptr};
        ProgramPipe child;
        char error[128];
        const bool started = platformStartProgram(argv, child, error, sizeof error);
        EXPECT_EQ(started, c.found != nullptr) << error;
        platformFinishProgram(child);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST(ChildProgram, HowItEnded)
{
    struct Case {
        const char* name;
        const char* script;
        bool takesAll;  // every write goes through
        int status;
        const char* said;  // its standard error
    };
    const Case cases[] = {
        {"reads everything and succeeds", "cat >/dev/null", true, 0, ""},
        {"reads everything, then fails", "cat >/dev/null; exit 3", true, 3, ""},
        {"stops reading and fails", "head -c 100 >/dev/null; exit 1", false, 1, ""},
        {"killed", "kill -9 $$", false, 128 + 9, ""},
        {"says it failed, and exits with 0", "cat >/dev/null; echo 'Error writing trailer' >&2", true, 0,
         "Error writing trailer\n"},
        // Bounded waits (a limit of 300 ms here).
        {"neither reads nor exits", "exec sleep 60", false, programStalled, ""},
        {"reads everything, then never exits", "cat >/dev/null; exec sleep 60", true, programStalled, ""},
    };
    static char data[1 << 16];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* argv[] = {"sh", "-c", c.script, nullptr};
        ProgramPipe child;
        char error[128];
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(platformStartProgram(argv, child, error, sizeof error, 300)) << error;
        // A child that stops reading makes the writes fail, not raise SIGPIPE.
        bool written = true;
        for (int i = 0; i < 64 && written; ++i) written = platformWriteProgram(child, data, sizeof data);
        EXPECT_EQ(written, c.takesAll);
        char said[64];
        testing::internal::CaptureStderr();
        EXPECT_EQ(platformFinishProgram(child, said, sizeof said), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << "passed on";
        EXPECT_STREQ(said, c.said);
        EXPECT_EQ(platformFinishProgram(child), -1);  // already waited for
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    }
}

TEST(ChildProgram, ThatCannotStart)
{
    const char* argv[] = {"no-such-program-anywhere", nullptr};
    ProgramPipe child;
    char error[128] = "";
    EXPECT_FALSE(platformStartProgram(argv, child, error, sizeof error));
    EXPECT_NE(std::string(error).find("cannot start no-such-program-anywhere"), std::string::npos) << error;
    EXPECT_EQ(platformFinishProgram(child), -1);
}

}  // namespace
