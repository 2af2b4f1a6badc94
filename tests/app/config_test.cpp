// Where vorantix.cfg is read from: the current directory first, then the user's
// configuration folder; nothing that is not a regular file is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/config.h"
#include "app/maps.h"
#include "image/image.h"
#include "image/map_fixtures.h"
#include "image/paths.h"

namespace {

// Sets or unsets an environment variable for the life of the value.
struct ScopedEnvironment {
    std::string name;
    std::string saved;
    bool wasSet;
    ScopedEnvironment(const char* n, const char* value) : name(n)
    {
        const char* old = std::getenv(n);
        wasSet = old != nullptr;
        if (old) saved = old;
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnvironment()
    {
        if (wasSet)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(Configuration, CurrentDirectoryThenTheUsersFolder)
{
    TempDir dir;
    const std::string work = dir / "work", home = dir / "home", xdg = dir / "xdg", nothing = dir / "nothing";
    std::filesystem::create_directories(work);
    writeText(home + "/.config/vorantix/vorantix.cfg", "from-home");
    writeText(xdg + "/vorantix/vorantix.cfg", "from-xdg");
    ScopedDirectory inside(work);
    ScopedEnvironment setHome("HOME", home.c_str());

    struct Case {
        const char* name;
        const char* xdgValue;        // null: unset
        const char* here;            // the current directory's file, null for none
        const char* firstDirectory;  // null: no directories
        bool confined = false;
    };
    const Case cases[] = {
        {"the current directory's file wins", xdg.c_str(), "from-here", "from-here"},
        {"then $XDG_CONFIG_HOME/vorantix/", xdg.c_str(), nullptr, "from-xdg"},
        {"~/.config/vorantix/ without the variable", nullptr, nullptr, "from-home"},
        {"~/.config/vorantix/ when it is empty", "", nullptr, "from-home"},
        {"~/.config/vorantix/ when it is relative", "xdg", nullptr, "from-home"},
        {"a folder without the file gives none", nothing.c_str(), nullptr, nullptr},
        // A downloaded folder's own file would lift the confinement.
        {"confined: the current directory's file is passed over", xdg.c_str(), "/", "from-xdg", true},
        {"confined: with no user file there is none", nothing.c_str(), "/", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment setXdg("XDG_CONFIG_HOME", c.xdgValue);
        std::filesystem::remove(work + "/vorantix.cfg");
        if (c.here) writeText(work + "/vorantix.cfg", c.here);
        confineMaps = c.confined;
        readConfiguration();
        confineMaps = false;
        if (!c.firstDirectory) {
            EXPECT_EQ(searchDirectoryCount, 0);
            continue;
        }
        ASSERT_EQ(searchDirectoryCount, 1);
        EXPECT_STREQ(searchDirectories[0], c.firstDirectory);
    }
    std::filesystem::remove(work + "/vorantix.cfg");

    // A FIFO or a folder named vorantix.cfg is passed over without waiting.
    ScopedEnvironment setXdg("XDG_CONFIG_HOME", xdg.c_str());
    ASSERT_EQ(mkfifo((work + "/vorantix.cfg").c_str(), 0600), 0);
    readConfiguration();
    ASSERT_EQ(searchDirectoryCount, 1);
    EXPECT_STREQ(searchDirectories[0], "from-xdg");
    std::filesystem::remove(work + "/vorantix.cfg");
    std::filesystem::create_directory(work + "/vorantix.cfg");
    readConfiguration();
    ASSERT_EQ(searchDirectoryCount, 1);
    EXPECT_STREQ(searchDirectories[0], "from-xdg");
    std::filesystem::remove(work + "/vorantix.cfg");
    searchDirectoryCount = 0;
}

// Only the head of the file is read: a word past it is not used, and a sparse file
// of a gigabyte costs no more than a small one.
TEST(Configuration, ReadsOnlyTheHeadOfAHugeFile)
{
    TempDir dir;
    const std::string work = dir / "work";
    std::filesystem::create_directories(work);
    ScopedDirectory inside(work);
    ScopedEnvironment setXdg("XDG_CONFIG_HOME", (dir / "nothing").c_str());
    {
        std::string text = "first";
        text.resize(size_t(maxConfigurationBytes) + 16, ' ');
        text += "beyond";
        writeText(work + "/vorantix.cfg", text);
    }
    ASSERT_EQ(truncate((work + "/vorantix.cfg").c_str(), off_t(1) << 30), 0);
    const auto start = std::chrono::steady_clock::now();
    readConfiguration();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(searchDirectoryCount, 1);
    EXPECT_STREQ(searchDirectories[0], "first");
    EXPECT_LT(seconds, 1.0);  // the whole file takes several seconds
    std::filesystem::remove(work + "/vorantix.cfg");
    searchDirectoryCount = 0;
}

}  // namespace
