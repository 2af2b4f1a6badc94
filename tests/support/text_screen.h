// Test helpers for the text screen: reading back its cells, and feeding keys to
// the programs' key reads through a pipe in place of standard input.
#pragma once
#include <string>

// The characters of `length` cells of the text screen from (column, row), counted from 1.
std::string screenText(int column, int row, int length);
// Standard input replaced by a pipe holding `keys`, then its end; returns the saved
// standard input for restoreStdin.
int feedKeys(const std::string& keys);
void restoreStdin(int saved);
