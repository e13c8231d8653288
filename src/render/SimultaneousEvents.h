#pragma once

#include "render/RenderTypes.h"

// Within every run of consecutive events with equal tick and equal status, orders the
// events by ascending key and drops an event whose key already occurred in the run
// (the first occurrence stays, with its velocity). Afterwards each strike is a group
// of distinct note-ons in ascending key order followed by its note-offs.
void MergeSimultaneousEvents(EventList& events);
