// display-check [PROGRAM]: whether the programs could show their windows here, decided as they
// decide it before they start. Ends with 0 when they could; otherwise prints the line that
// PROGRAM (default Nodiplan) would print and ends with 1. tools/run-main asks it before it starts
// anything, so that a start without a display ends with that line alone.

#include "StartDisplay.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const char* program = argc > 1 ? argv[1] : "Nodiplan";
    const StartDisplay::Finding display = StartDisplay::FromEnvironment();
    if (StartDisplay::CanShowWindows(display))
        return 0;
    std::fputs(StartDisplay::RefusalLine(program, display).constData(), stderr);
    return 1;
}
