#pragma once

#include <optional>
#include <string>

#include "util/Status.h"

// -x: a chart (an iReal Pro link or playlist) as a new command file. A playlist writes
// one command file per song, named after its title, in the output's folder with the
// output's extension; `song` (from 1; 0 for all) picks one song, written under the
// output's own name. `overwrite` (-o) lets existing files be replaced; without it nothing
// is written when any of them exists. `band` (--band) adds the band style the chart's
// style word names.
std::optional<Failure> ImportChartCommand(const std::string& chartName,
                                          const std::string& outputName, bool overwrite, int song,
                                          bool band);
