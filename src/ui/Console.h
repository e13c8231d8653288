#pragma once

#include <string>

// The console the menus and forms talk to: standard input and standard output. The
// terminal-only parts (clearing, single key presses, pauses) are skipped when an end is
// redirected, so a script can drive the wizard through a pipe quickly and read plain
// text back.

// Clears the window and homes the cursor when standard output is a terminal.
void ClearScreen();

// Flushes standard output, then reads one line without its line end. False at the end
// of standard input (the line is then empty).
bool ReadLine(std::string& line);

// Flushes standard output, then waits for one key press, read without echo and without
// Enter when standard input is a terminal; otherwise consumes one line. The end of
// standard input counts as a key.
void WaitForKey();

// Lets a message stay readable for a second before the screen changes; only when
// standard input is a terminal, since nobody is watching a scripted run.
void PauseBriefly();
