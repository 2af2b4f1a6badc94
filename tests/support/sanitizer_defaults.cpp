// The sanitizers' defaults for every test program, built into each of them so that
// they hold however a test is started (CTest, by hand, under a desktop session).
//
// Leaks inside system libraries are not the program's: with DISPLAY naming a live X
// server, opening the display makes a session bus connection whose buffer the bus
// library keeps for the life of the process. Only that library is named.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// A stack trace with every undefined-behaviour report.
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}
