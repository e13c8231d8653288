#pragma once

#include "render/RenderTypes.h"

// Sorts by tick, keeping the list order of events of equal tick, in time linear in the
// length of the list. The strikes come out almost in order (offsets, stagger and strum
// move events by a few ticks), so most lists need only a few short moves; a list far out
// of order is sorted by its ticks' bytes instead.
void SortByTick(EventList& events);
