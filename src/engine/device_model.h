// The nozzle cells and configuration slots as the status, view and map answers fill them.
#pragma once

#include <string>

namespace zmr {

class Console;
struct Beak;

// Slot of channel '1'-'3', pump letter 'A'-'D', position '1'-'4'.
int SlotIndex(char channel, char letter, char position);

void ApplyStatusAnswer(Console& c);
void ApplyViewAnswer(Console& c);

// Empties every row of the live view grid (done when the view is asked for).
void ClearViewGrid(Console& c);

// Every nozzle cell back to its look at creation.
void ResetNozzleCells(Console& c);

}  // namespace zmr
