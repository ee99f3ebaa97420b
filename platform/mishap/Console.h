#pragma once

#include <string>

// Text to the process console in a colour. A console handle is a stdio
// stream; null stands for no console.
using ConsoleHandle = void*;

// The process's standard output.
ConsoleHandle stdOutputConsole();

// The terminal's colour sequence of console text attributes: foreground bits
// 1 blue, 2 green, 4 red, 8 bright; the same four bits shifted by 4 for the
// background (0xC0 black on bright red, 0x70 black on grey). The reset ends
// a coloured text.
std::string consoleColour(unsigned short attributes);
const char* consoleColourReset();

// Writes `length` bytes of `text` (the whole zero-terminated text when length
// is 0) to the console with the text attributes of the platform's consoles
// (bits: 1 blue, 2 green, 4 red, 8 bright; 7 is plain grey, 12 bright red).
// Colours reach terminals only. Nothing happens for a null handle. Writers of
// all threads are serialised.
void writeConsole(ConsoleHandle console, const char* text, unsigned long length,
                  unsigned short attributes);
