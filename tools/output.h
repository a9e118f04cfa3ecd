#ifndef VIEWER_TOOLS_OUTPUT_H
#define VIEWER_TOOLS_OUTPUT_H

// What the learners' tools write: pictures, text files, numbers for people,
// and the one-line message when an output cannot be written.

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

// The name a tool was started by, without its directory, for its messages.
std::string ProgramName(const char* argv0);

// Writes RGB pixels (top row first) as a PNG. Returns "" when it did, else
// why not, in a few words ("No space left on device").
std::string WritePng(const std::string& path, int width, int height,
                     const std::vector<uint8_t>& rgb);
// Writes text to a file; "" or why not, as WritePng.
std::string WriteText(const std::string& path, const std::string& text);

// For a tool's outputs: true when error is empty; otherwise first says in
// one line on stderr that the tool cannot write path, and why.
bool Written(const std::string& tool, const std::string& path, const std::string& error);

// Reads an 8-bit RGB or RGBA PNG into RGB pixels (an empty image on failure).
harness::Image ReadPng(const std::string& path);

// A number for people, the one way the tools and the atlas write one: six
// significant digits as %.6g writes them (an exponent below 1e-4 and from
// 1e6 on), -0 written as 0.
std::string Number(double value);

#endif  // VIEWER_TOOLS_OUTPUT_H
