#pragma once
// game_change: replacing the running game by a new runner process that takes over the window
// through the shared runner block.
#include <string>
#include <vector>

// Starts this executable with the parameters (split as a command line) in the current
// directory followed directly by `workingDirectory`, handing over the shared runner block;
// shuts audio, graphics, buffers, data structures and the collector down; waits for the
// child's first presented frame and ends the process with 0. When the child ends without
// presenting, the process ends with the child's status. Returns only when the child could not
// be started or the block is not shared; the game then goes on.
void GameChange(const char* workingDirectory, const char* parameters);
// The same with another program in place of this executable (tests).
void GameChange_WithProgram(const char* program, const char* workingDirectory, const char* parameters);
// A command-line text as arguments: blanks separate, double quotes group and are dropped, a
// backslash before a double quote makes it literal.
std::vector<std::string> GameChange_SplitParameters(const char* text);
