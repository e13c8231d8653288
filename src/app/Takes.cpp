#include "app/Takes.h"

#include <set>

#include "app/Commands.h"
#include "app/FilePolicy.h"
#include "util/Random.h"
#include "util/TextUtil.h"

std::string TakeFileName(std::string_view name, std::uint64_t seed) {
    std::string taken(name);
    const std::string insert = ".seed-" + std::to_string(seed);
    const std::size_t slash = taken.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = taken.rfind('.');
    // A leading dot (".hidden") names the file rather than starting an extension.
    if (dot == std::string::npos || dot <= nameStart) return taken + insert;
    taken.insert(dot, insert);
    return taken;
}

std::vector<std::uint64_t> TakeSeeds(int count, std::optional<std::uint64_t> first) {
    std::vector<std::uint64_t> seeds;
    std::set<std::uint64_t> drawn;
    while (seeds.size() < static_cast<std::size_t>(count)) {
        const std::uint64_t seed =
            first ? *first + seeds.size() : std::uint64_t{Random::DeviceSeed()};
        // Two takes of one seed would be one file.
        if (drawn.insert(seed).second) seeds.push_back(seed);
    }
    return seeds;
}

CommandFileTakeFacts ReadTakeFacts(const std::string& inputName, const ParseOptions& options) {
    Random scratch(0);
    const Expected<ParsedFile> parsed = LoadCommandFile(inputName, options, scratch);
    if (!parsed) return {};
    return {parsed->params.Seed, parsed->chordsReplaced};
}

std::optional<Failure> RunTakes(const std::string& outputName,
                                const std::vector<std::uint64_t>& seeds, bool overwrite,
                                const TakeOperation& operation) {
    if (!overwrite) {
        // The take whose name is taken runs alone: the operation's own refusal says why,
        // and no other take is written.
        for (std::uint64_t seed : seeds) {
            if (!FileExists(TakeFileName(outputName, seed))) continue;
            Random random = Random::Pinned(seed);
            return operation(TakeFileName(outputName, seed), random, seed);
        }
    }
    std::size_t written = 0;
    for (std::uint64_t seed : seeds) {
        Random random = Random::Pinned(seed);
        if (auto failed = operation(TakeFileName(outputName, seed), random, seed)) {
            // The takes before it are kept: the user is told which exist.
            if (written > 0) {
                failed->text +=
                    "\nnote: " + std::to_string(written) + " of " + std::to_string(seeds.size()) +
                    " takes were written before this one failed (up to " +
                    TakeFileName(outputName, seeds[written - 1]) + "); the rest were not.";
            }
            return failed;
        }
        ++written;
    }
    return std::nullopt;
}
