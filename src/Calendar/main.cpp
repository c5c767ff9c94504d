// The program: one main window, one running copy per instance name.
#include "Calendar/app/startup_sequence.h"

int main(int argc, char** argv)
{
    return brindle::run_brindle_calendar(argc, argv);
}
