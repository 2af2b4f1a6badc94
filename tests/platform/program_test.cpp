// A child program behind a pipe: found on PATH, fed, and its end reported; a
// write to a child that has gone fails instead of killing the writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/program.h"

namespace {

TEST(ChildProgram, FoundOnThePath)
{
    EXPECT_TRUE(platformProgramOnPath("sh"));
    EXPECT_FALSE(platformProgramOnPath("no-such-program-anywhere"));
    const char* saved = std::getenv("PATH");
    const std::string path = saved ? saved : "";
    setenv("PATH", "/nonexistent:/proc", 1);
    EXPECT_FALSE(platformProgramOnPath("sh"));
    setenv("PATH", path.c_str(), 1);
}

TEST(ChildProgram, HowItEnded)
{
    struct Case {
        const char* name;
        const char* script;
        bool takesAll;  // every write goes through
        int status;
    };
    const Case cases[] = {
        {"reads everything and succeeds", "cat >/dev/null", true, 0},
        {"reads everything, then fails", "cat >/dev/null; exit 3", true, 3},
        {"stops reading and fails", "head -c 100 >/dev/null; exit 1", false, 1},
        {"killed", "kill -9 $$", false, 128 + 9},
    };
    static char data[1 << 16];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* argv[] = {"sh", "-c", c.script, nullptr};
        ProgramPipe child;
        char error[128];
        ASSERT_TRUE(platformStartProgram(argv, child, error, sizeof error)) << error;
        // A child that stops reading makes the writes fail, not raise SIGPIPE.
        bool written = true;
        for (int i = 0; i < 64 && written; ++i) written = platformWriteProgram(child, data, sizeof data);
        EXPECT_EQ(written, c.takesAll);
        EXPECT_EQ(platformFinishProgram(child), c.status);
        EXPECT_EQ(platformFinishProgram(child), -1);  // already waited for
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
