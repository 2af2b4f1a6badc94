/*
 * Reads text cells back as a string, and swaps standard input for a pipe filled beforehand;
 * restoreStdin takes the descriptor feedKeys returned and closes it.
 */
#include "support/text_screen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/platform.h"

std::string screenText(int column, int row, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) text += textCellCharacter(column + i, row);
    return text;
}

int feedKeys(const std::string& keys)
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Nothing reads yet, so the keys must fit the pipe's buffer or this call blocks.
    EXPECT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    // With no write end left open, the reader meets end of input after the last key.
    close(fds[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    return saved;
}

void restoreStdin(int saved)
{
    dup2(saved, STDIN_FILENO);
    close(saved);
}
