/*
 * Wraps ParseCommandFile for table-driven tests and pulls single fields out of parsed music. Parse
 * either uses a caller's Random or seeds its own. It then moves a success into the ParsedFile base
 * of Parsed, or copies the failure's code and text into the status fields and leaves the base at
 * its defaults. The column helpers walk MusicData.blocks in order. Some keep only blocks whose
 * noteLine is nonzero, while RulerLineNumbers and BarsPerRuler keep every block, so their results
 * can differ in length.
 */
#include "cmdfile/ParseSupport.h"

#include "util/Random.h"

namespace parsetest {

Parsed Parse(const std::vector<std::string>& lines, Random& random, const ParseOptions& options) {
    Expected<ParsedFile> parsed = ParseCommandFile(lines, options, random);
    Parsed result;
    if (parsed) {
        // Assigning through the base reference moves only the ParsedFile part, so status and
        // statusText keep their defaults of kStatusOk and empty text.
        static_cast<ParsedFile&>(result) = std::move(*parsed);
    } else {
        // On failure the ParsedFile part stays default-constructed, so a test that reads params or
        // music after a refusal sees defaults, not partial results.
        result.status = parsed.error().code;
        result.statusText = parsed.error().text;
    }
    return result;
}

Parsed Parse(const std::vector<std::string>& lines, const ParseOptions& options,
             std::uint32_t seed) {
    // A fresh generator per call means the same lines and seed always give the same RandomGroove
    // expansion and "?" chord choice.
    Random random(seed);
    return Parse(lines, random, options);
}

MusicBlock Block(int rulerLine, int bars, int noteLine, std::string strikes, int chordLine,
                 std::size_t chordCount) {
    MusicBlock block;
    block.rulerLine = rulerLine;
    block.bars = bars;
    block.noteLine = noteLine;
    block.strikes = std::move(strikes);
    block.chordLine = chordLine;
    block.chordCount = chordCount;
    return block;
}

ChordList Chords(const std::vector<std::string>& names) {
    ChordList chords;
    for (const std::string& name : names) {
        // A name that ParseChordName cannot read in register "3" still gets an entry, holding a
        // default ParsedChord, so the list keeps one entry per given name.
        chords.push_back({name, ParseChordName(name, "3").value_or(ParsedChord{})});
    }
    return chords;
}

namespace {

template <typename Read>
auto Column(const MusicData& music, Read read) {
    // The operand of decltype is unevaluated, so front() is never called here; an empty block list
    // yields an empty vector.
    std::vector<decltype(read(music.blocks.front()))> values;
    for (const MusicBlock& block : music.blocks) values.push_back(read(block));
    return values;
}

}  // namespace

std::vector<std::string> NoteLines(const MusicData& music) {
    std::vector<std::string> lines;
    for (const MusicBlock& block : music.blocks) {
        // Blocks with noteLine 0 are left out, so the indices of this list match NoteLineNumbers,
        // ChordLineNumbers and Melodies.
        if (block.noteLine != 0) lines.push_back(block.strikes);
    }
    return lines;
}

std::vector<int> NoteLineNumbers(const MusicData& music) {
    std::vector<int> numbers;
    for (const MusicBlock& block : music.blocks) {
        if (block.noteLine != 0) numbers.push_back(block.noteLine);
    }
    return numbers;
}

std::vector<int> ChordLineNumbers(const MusicData& music) {
    std::vector<int> numbers;
    for (const MusicBlock& block : music.blocks) {
        // This filters on noteLine, not chordLine, so each chord line number stays at the same
        // index as its note line number.
        if (block.noteLine != 0) numbers.push_back(block.chordLine);
    }
    return numbers;
}

std::vector<int> RulerLineNumbers(const MusicData& music) {
    return Column(music, [](const MusicBlock& block) { return block.rulerLine; });
}

std::vector<int> BarsPerRuler(const MusicData& music) {
    return Column(music, [](const MusicBlock& block) { return block.bars; });
}

std::vector<std::string> ChordNames(const MusicData& music) {
    std::vector<std::string> names;
    for (const NamedChord& chord : music.chords) names.push_back(chord.name);
    return names;
}

std::vector<std::vector<int>> Melodies(const MusicData& music) {
    std::vector<std::vector<int>> melodies;
    for (const MusicBlock& block : music.blocks) {
        // The same noteLine filter keeps each melody aligned with its note line in NoteLines.
        if (block.noteLine != 0) melodies.push_back(block.melody);
    }
    return melodies;
}

}  // namespace parsetest
