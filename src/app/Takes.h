#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Dispatch.h"
#include "cmdfile/Parse.h"
#include "util/Status.h"

class Random;

// Takes: one operation run several times, each with its own seed, the seed in each
// output's name so that --seed renders any take again.

inline constexpr int kMaxTakes = 1000;

// "song.mid" -> "song.seed-42.mid"; a name without an extension gets ".seed-42" appended.
// Only the file's own name is searched for the extension, never its folders.
std::string TakeFileName(std::string_view name, std::uint64_t seed);

// The seeds of `count` takes: first, first+1, ... (wrapping) from a given seed,
// otherwise distinct fresh seeds from the platform.
std::vector<std::uint64_t> TakeSeeds(int count, std::optional<std::uint64_t> first);

// What a command file tells a run of takes before anything is drawn: its own +Seed,
// and whether a render would write a "?" chord history back into it. Nothing when the
// file cannot be read or parsed: the first take then reports why.
struct CommandFileTakeFacts {
    std::optional<std::uint64_t> seed;
    bool writesHistory = false;
};
CommandFileTakeFacts ReadTakeFacts(const std::string& inputName, const ParseOptions& options);

// One take: its output name, a pinned engine seeded with its seed, and the seed.
using TakeOperation =
    std::function<std::optional<Failure>(const std::string&, Random&, std::uint64_t)>;

// Runs the operation once per seed, stopping at the first failure. Without `overwrite`
// an existing take name is refused before any take is written.
std::optional<Failure> RunTakes(const std::string& outputName,
                                const std::vector<std::uint64_t>& seeds, bool overwrite,
                                const TakeOperation& operation);
