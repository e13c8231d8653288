/*
 * Turns a MusicXML score-partwise text into a Chart. ReadMusicXml parses the XML and picks the
 * first part holding <harmony> elements, or failing that the first part with pitched notes. It
 * walks that part's measures, carrying divisions, time signature and key from measure to measure.
 * HarmonyName turns each <harmony> into a name the chord table knows, and ReadMarks collects
 * repeats, endings and jumps. When no part has chord symbols, CollectNotes gathers every part's
 * notes in ticks and AnalyseChords files the chords the harmony analysis hears into the bars
 * already read. The bars are finally copied in the order PlayingOrder gives for their form marks.
 */
#include "charts/MusicXml.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "charts/SongForm.h"
#include "charts/Xml.h"
#include "harmony/ChordTypes.h"
#include "harmony/ChordVocabulary.h"
#include "midiimport/ChordTemplates.h"
#include "midiimport/HarmonyAnalysis.h"
#include "midiimport/HeardNotes.h"

namespace {

// One MusicXML <kind> value, the suffix HarmonyName starts from, and the intervals SuffixOfNotes
// adjusts by the <degree> elements.
struct KindRow {
    std::string_view kind;
    std::string_view suffix;
    IntervalList intervals;  // semitones above the root that the kind names
};

// MusicXML's chord kinds, the table's suffixes and the notes each kind stands for.
constexpr KindRow kKinds[] = {
    {"major", "", {4, 7}},
    {"minor", "m", {3, 7}},
    {"augmented", "aug", {4, 8}},
    {"diminished", "dim", {3, 6}},
    {"dominant", "7", {4, 7, 10}},
    {"major-seventh", "maj7", {4, 7, 11}},
    {"minor-seventh", "m7", {3, 7, 10}},
    {"diminished-seventh", "dim7", {3, 6, 9}},
    {"augmented-seventh", "7#5", {4, 8, 10}},
    {"half-diminished", "m7b5", {3, 6, 10}},
    {"major-minor", "mMaj7", {3, 7, 11}},
    {"major-sixth", "6", {4, 7, 9}},
    {"minor-sixth", "m6", {3, 7, 9}},
    {"dominant-ninth", "9", {4, 7, 10, 14}},
    {"major-ninth", "maj9", {4, 7, 11, 14}},
    {"minor-ninth", "m9", {3, 7, 10, 14}},
    {"dominant-11th", "11", {4, 7, 10, 14, 17}},
    {"major-11th", "maj9", {4, 7, 11, 14, 17}},
    {"minor-11th", "m11", {3, 7, 10, 14, 17}},
    {"dominant-13th", "13", {4, 7, 10, 14, 17, 21}},
    {"major-13th", "maj13", {4, 7, 11, 14, 17, 21}},
    {"minor-13th", "m13", {3, 7, 10, 14, 17, 21}},
    {"suspended-second", "sus2", {2, 7}},
    {"suspended-fourth", "sus4", {5, 7}},
    {"power", "5", {7}},
};

// Whether the chord table can parse the name; HarmonyName uses it to test each candidate while it
// shortens a suffix the table does not know.
bool KnownName(const std::string& name) {
    return ParseChordName(name, "3").has_value();
}

// Parses an optionally signed decimal and keeps it only within [low, high]; anything else, empty
// text included, gives none. At most nine characters are read, so the value stays below a billion
// and int cannot overflow. Example: "-2" with range -2..2 gives -2, while "3" and "1.5" give none.
std::optional<int> ReadInt(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    bool negative = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 0 && (text[i] == '-' || text[i] == '+')) {
            negative = text[i] == '-';
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// The degree a note this many semitones above the root is named by: 1 (and b9) to 13.
int DegreeOfInterval(int semitones) {
    // Indexed by semitones 0 to 21: 10 gives 7, 14 gives 9 and 21 gives 13. Anything outside the
    // table gives 0, which matches no degree-value SuffixOfNotes looks for, since those are read
    // within 1..13.
    constexpr int kDegrees[] = {1, 9, 2, 3, 3, 4,  5,  5,  5,  6,  7,
                                7, 8, 9, 9, 9, 10, 11, 11, 12, 13, 13};
    if (semitones < 0 || semitones >= static_cast<int>(std::size(kDegrees))) return 0;
    return kDegrees[semitones];
}

// Semitones above the root of a degree as the major scale has it.
std::optional<int> DegreeSemitones(int degree) {
    constexpr int kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};
    if (degree >= 1 && degree <= 7) return kMajorScale[degree - 1];
    // 9, 11 and 13 are an octave above 2, 4 and 6: 9 gives 12 + 2 = 14, 11 gives 17 and 13 gives
    // 21. Values 8, 10 and 12 give none, which makes SuffixOfNotes give up.
    if (degree == 9 || degree == 11 || degree == 13) return 12 + kMajorScale[degree - 8];
    return std::nullopt;
}

// The suffix of the table's chord type whose notes are exactly those the kind and its
// degrees name; none when no type has them.
std::optional<std::string_view> SuffixOfNotes(const KindRow& kind, const XmlElement& harmony) {
    // Starts from the kind's own intervals; each <degree> then adds, replaces or removes a note.
    std::vector<int> notes(kind.intervals.View().begin(), kind.intervals.View().end());
    for (const XmlElement& degree : harmony.children) {
        if (degree.name != "degree") continue;
        const std::optional<int> value = ReadInt(degree.ChildText("degree-value"), 1, 13);
        // A degree whose value cannot be read, or has no scale step, ends the search with none,
        // leaving the caller to spell the degrees out as text.
        if (!value) return std::nullopt;
        std::optional<int> base = DegreeSemitones(*value);
        if (!base) return std::nullopt;
        const int alter = ReadInt(degree.ChildText("degree-alter"), -2, 2).value_or(0);
        const std::string type = degree.ChildText("degree-type");
        // An added degree is counted from a dominant chord: its 7th is the minor one.
        if (type == "add" && *value == 7) base = 10;
        // An alteration replaces the note of that degree: dominant {4, 7, 10} with degree 5
        // altered by -1 drops 7 (degree 5) and adds 6, giving {4, 6, 10}. Subtract only drops, and
        // add only appends.
        if (type == "alter" || type == "subtract") {
            std::erase_if(notes, [&](int note) { return DegreeOfInterval(note) == *value; });
        }
        if (type != "subtract") notes.push_back(*base + alter);
    }
    // Sorted and without duplicates, so it can be compared element by element with a table row; an
    // added note the kind already had counts once.
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    // The first row of kChordTypes whose intervals equal the wanted list exactly, in order and in
    // length.
    const auto typeOf = [](const std::vector<int>& wanted) -> std::optional<std::string_view> {
        for (const ChordTypeRow& row : kChordTypes) {
            const std::span<const int> intervals = row.intervals.View();
            if (std::equal(intervals.begin(), intervals.end(), wanted.begin(), wanted.end())) {
                return row.spelling;
            }
        }
        return std::nullopt;
    };
    if (const std::optional<std::string_view> exact = typeOf(notes)) return exact;
    // The perfect fifth is the note a chord symbol leaves to the player: a type that has
    // the same notes but for it is the same chord ("9sus" with or without its fifth).
    constexpr int kFifth = 7;
    // Toggles the fifth: it is removed when present, otherwise inserted at its sorted place, so
    // {4, 10, 14} is also tried as {4, 7, 10, 14}.
    std::vector<int> other = notes;
    if (std::erase(other, kFifth) == 0) {
        other.insert(std::upper_bound(other.begin(), other.end(), kFifth), kFifth);
    }
    return typeOf(other);
}

// "C", "F#", "Bb" from a step and an alter.
std::optional<std::string> NoteName(const std::string& step, const std::string& alter) {
    // Only a single-letter step the pitch-class table knows is accepted. An alter outside -2..2,
    // or one that cannot be read, counts as natural.
    if (step.size() != 1) return std::nullopt;
    const std::optional<int> natural = PitchClassByName(step);
    if (!natural) return std::nullopt;
    const int shift = alter.empty() ? 0 : ReadInt(alter, -2, 2).value_or(0);
    // Only a shift of +1 or -1 is written as an accidental. When PitchClassByName has no entry for
    // the written spelling, the flat name of the resulting pitch class is used instead, with the +
    // 12 keeping it within 0..11.
    const std::string written = step + (shift == 1 ? "#" : shift == -1 ? "b" : "");
    if (PitchClassByName(written)) return written;
    return std::string(FlatNameOfPitchClass((*natural + shift + 12) % 12));
}

// The chord a <harmony> names; no name for N.C. ("none"). `approximated` is set when the
// table has no such chord and the nearest was taken; `symbol` tells what was written.
std::optional<std::string> HarmonyName(const XmlElement& harmony, bool& approximated,
                                       std::string& symbol, bool& valid) {
    // `valid` tells the caller whether to keep the <harmony> at all: false for a missing or
    // unreadable root, true for N.C. and for every named chord. A missing <kind> is read as major.
    valid = false;
    const XmlElement* root = harmony.Child("root");
    const XmlElement* kindElement = harmony.Child("kind");
    const std::string kind = kindElement == nullptr ? std::string("major") : kindElement->text;
    if (kind == "none") {
        valid = true;
        return std::nullopt;
    }
    if (root == nullptr) return std::nullopt;
    const std::optional<std::string> rootName =
        NoteName(root->ChildText("root-step"), root->ChildText("root-alter"));
    if (!rootName) return std::nullopt;
    valid = true;
    std::string base;
    const KindRow* known = nullptr;
    // Finds the row for the kind. For a kind outside kKinds, `known` stays null and the kind's
    // text attribute becomes the suffix further down.
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) {
            base = row.suffix;
            known = &row;
        }
    }
    std::string bass;
    // A bass that cannot be read is dropped rather than failing the chord.
    if (const XmlElement* bassElement = harmony.Child("bass")) {
        if (const std::optional<std::string> name = NoteName(
                bassElement->ChildText("bass-step"), bassElement->ChildText("bass-alter"))) {
            bass = "/" + *name;
        }
    }
    // When the degrees leave a note set the chord types table has, its spelling is returned
    // directly and `symbol` is left untouched, since nothing was approximated.
    if (known != nullptr) {
        if (const std::optional<std::string_view> suffix = SuffixOfNotes(*known, harmony)) {
            return *rootName + std::string(*suffix) + bass;
        }
    }
    // Added and altered degrees: "7" + b9 is "7b9", major + 9 is "add9", 6 + 9 is "69".
    std::string degrees;
    // Otherwise each degree that is not subtracted is written after the base suffix with its
    // accidental: base "7" with degree 9 altered by -1 gives "7b9", and "6" or "m6" with a plain 9
    // gives "69" or "m69". Values longer than two characters are skipped.
    for (const XmlElement& degree : harmony.children) {
        if (degree.name != "degree") continue;
        const std::string value = degree.ChildText("degree-value");
        const int alter = ReadInt(degree.ChildText("degree-alter"), -2, 2).value_or(0);
        const std::string type = degree.ChildText("degree-type");
        if (type == "subtract" || value.empty() || value.size() > 2) continue;
        const std::string accidental = alter > 0 ? "#" : alter < 0 ? "b" : "";
        if (accidental.empty() && (base.empty() || base == "m") && value == "9") {
            degrees += "add9";
        } else if (accidental.empty() && (base == "6" || base == "m6") && value == "9") {
            degrees += "9";
        } else {
            degrees += accidental + value;
        }
    }
    if (!known) {
        const std::optional<std::string> text =
            kindElement ? kindElement->Attribute("text") : std::optional<std::string>();
        base = text.value_or("");
    }
    if (base.empty() && degrees.starts_with("add9")) {
        // "add9" as its own suffix.
    }
    std::string suffix = base + degrees;
    if (base == "m" && degrees == "add9") suffix = "madd9";
    // What the score wrote, for the approximation report: root C, kind dominant, degrees "b9" and
    // bass E give "C(dominant b9)/E".
    symbol = *rootName + "(" + kind + (degrees.empty() ? "" : " " + degrees) + ")" + bass;
    std::string name = *rootName + suffix + bass;
    if (KnownName(name)) return name;
    approximated = true;
    // The tensions dropped, one at a time from the last.
    for (std::size_t length = suffix.size(); length > 0; --length) {
        name = *rootName + suffix.substr(0, length - 1) + bass;
        if (KnownName(name)) return name;
    }
    return *rootName + bass;
}

// One measure as read: the metre and key in force at it, its chords ordered by column, its
// rehearsal mark and its form marks.
struct XmlBar {
    Metre metre;
    std::string key;
    std::vector<ChartChord> chords;
    std::string section;
    FormMarks form;
};

// Reads the <barline>, <direction> and <sound> marks of a measure into its form.
void ReadMarks(const XmlElement& measure, FormMarks& form, std::string& section) {
    // Marks are collected from every child in document order, so a later mark of the same kind
    // overwrites an earlier one: a measure with both D.C. and D.S. keeps whichever comes last.
    for (const XmlElement& child : measure.children) {
        if (child.name == "barline") {
            if (const XmlElement* repeat = child.Child("repeat")) {
                const std::string direction = repeat->Attribute("direction").value_or("");
                if (direction == "forward") form.repeatStart = true;
                if (direction == "backward") {
                    form.repeatEnd = true;
                    if (const auto times = repeat->Attribute("times")) {
                        // A times attribute outside 1..16, or one that cannot be read, falls back
                        // to two plays.
                        form.repeatTimes = ReadInt(*times, 1, 16).value_or(2);
                    }
                }
            }
            if (const XmlElement* ending = child.Child("ending")) {
                if (ending->Attribute("type").value_or("") == "start") {
                    // Only the first character of the number is read, so "1, 2" counts as ending
                    // 1; a number that cannot be read also gives ending 1.
                    const std::string numbers = ending->Attribute("number").value_or("1");
                    form.ending = std::max(1, ReadInt(numbers.substr(0, 1), 1, 9).value_or(1));
                }
            }
            if (child.Child("segno") != nullptr) form.segno = true;
            if (child.Child("coda") != nullptr) form.coda = true;
        }
        const auto readSound = [&](const XmlElement& sound) {
            // Da capo needs the value "yes"; the other sound attributes count as soon as they are
            // present, whatever their value.
            if (sound.Attribute("dacapo").value_or("") == "yes") form.jump = Jump::DaCapo;
            if (sound.Attribute("dalsegno")) form.jump = Jump::DalSegno;
            if (sound.Attribute("fine")) form.fine = true;
            if (sound.Attribute("tocoda")) form.coda = true;
            if (sound.Attribute("coda")) form.coda = true;
            if (sound.Attribute("segno")) form.segno = true;
        };
        if (child.name == "sound") readSound(child);
        if (child.name == "direction") {
            if (const XmlElement* sound = child.Child("sound")) readSound(*sound);
            for (const XmlElement& type : child.children) {
                if (type.name != "direction-type") continue;
                if (type.Child("segno") != nullptr) form.segno = true;
                if (type.Child("coda") != nullptr) form.coda = true;
                if (const XmlElement* rehearsal = type.Child("rehearsal")) {
                    // The rehearsal text, cut to its first eight bytes, becomes the bar's section
                    // name.
                    section = rehearsal->text.substr(0, 8);
                }
                if (const XmlElement* words = type.Child("words")) {
                    // Words are matched after lowering their case, so "D.S. al Coda" is found by
                    // "d.s.". "Fine" counts only when it is the whole text.
                    std::string text = words->text;
                    for (char& c : text) {
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    }
                    if (text.find("d.c.") != std::string::npos) form.jump = Jump::DaCapo;
                    if (text.find("d.s.") != std::string::npos) form.jump = Jump::DalSegno;
                    if (text == "fine") form.fine = true;
                }
            }
        }
    }
    if (form.jump != Jump::None) {
        // "al Coda" when the piece has a coda sign to jump to is decided by the caller.
        form.toCoda = false;
    }
}

// A <key> as a key name: its place on the circle of fifths and, for minor, an "m"; the
// church modes are written as the major key of their signature.
std::optional<std::string> KeyName(const XmlElement& key) {
    static constexpr std::array<std::string_view, 15> kMajor = {
        "Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#"};
    static constexpr std::array<std::string_view, 15> kMinor = {
        "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#", "G#", "D#", "A#"};
    // Fifths outside -7..7 give none, and the caller keeps the key it had.
    const std::optional<int> fifths = ReadInt(key.ChildText("fifths"), -7, 7);
    if (!fifths) return std::nullopt;
    // Both tables are indexed by fifths + 7, so seven flats is index 0 and seven sharps index 14:
    // fifths -3 gives "Eb", or "Cm" in minor.
    const auto at = static_cast<std::size_t>(*fifths + 7);
    if (key.ChildText("mode") == "minor") return std::string(kMinor[at]) + "m";
    return std::string(kMajor[at]);
}

// The first tempo in the part's measures, from a <sound> standing in the measure or inside a
// <direction>, as ReadTempo reads its attribute. Tempos that read as zero or fail are passed over,
// and 0 means none was found.
int FirstTempo(const XmlElement& part, const XmlElement& score) {
    const auto fromSound = [](const XmlElement& sound) -> int {
        const std::optional<std::string> tempo = sound.Attribute("tempo");
        if (!tempo) return 0;
        const std::optional<int> read = ReadTempo(*tempo);
        return read.value_or(0);
    };
    (void)score;
    for (const XmlElement& measure : part.children) {
        for (const XmlElement& child : measure.children) {
            if (child.name == "sound") {
                if (const int tempo = fromSound(child)) return tempo;
            }
            if (child.name == "direction") {
                if (const XmlElement* sound = child.Child("sound")) {
                    if (const int tempo = fromSound(*sound)) return tempo;
                }
            }
        }
    }
    return 0;
}

// True when any child of the part has a <harmony> directly inside it; ReadMusicXml takes the first
// such part as its chord part.
bool HasHarmony(const XmlElement& part) {
    for (const XmlElement& measure : part.children) {
        if (measure.Child("harmony") != nullptr) return true;
    }
    return false;
}

// True for a part with any <note> that carries a <pitch>, so a part of rests or unpitched notes
// only is not chosen for analysis.
bool HasPitchedNotes(const XmlElement& part) {
    for (const XmlElement& measure : part.children) {
        for (const XmlElement& note : measure.children) {
            if (note.name == "note" && note.Child("pitch") != nullptr) return true;
        }
    }
    return false;
}

// The MIDI key number of a pitch: (octave + 1) × 12 + pitch class + alter, so C in octave 4 is 60
// and A in octave 4 is 69. Keys outside 0..127, such as G# in octave 9 at 128, give none and the
// note is skipped.
std::optional<std::uint8_t> KeyOfPitch(const XmlElement& pitch) {
    const std::string step = pitch.ChildText("step");
    if (step.size() != 1) return std::nullopt;
    const std::optional<int> natural = PitchClassByName(step);
    const std::optional<int> octave = ReadInt(pitch.ChildText("octave"), 0, 9);
    if (!natural || !octave) return std::nullopt;
    const int alter = ReadInt(pitch.ChildText("alter"), -2, 2).value_or(0);
    const int key = (*octave + 1) * 12 + *natural + alter;
    if (key < 0 || key > 127) return std::nullopt;
    return static_cast<std::uint8_t>(key);
}

// The pitched notes of a part at 96 ticks a quarter note, each measure starting where
// the one before ends by its time signature; a tied note is one note.
void CollectNotes(const XmlElement& part, std::uint16_t track, std::vector<HeardNote>& notes) {
    // Each part starts with the default metre and one division, since every part carries its own
    // attributes.
    Metre metre;
    std::int64_t divisions = 1;
    std::int64_t measureStart = 0;
    std::size_t measures = 0;
    for (const XmlElement& measure : part.children) {
        if (measure.name != "measure") continue;
        // Position within the measure in divisions. lastStart is where the latest non-chord note
        // began, so <chord> notes sound with it and do not move time.
        std::int64_t time = 0;
        std::int64_t lastStart = 0;
        for (const XmlElement& child : measure.children) {
            const std::int64_t length =
                ReadInt(child.ChildText("duration"), 0, 100000000).value_or(0);
            if (child.name == "attributes") {
                if (const auto value = ReadInt(child.ChildText("divisions"), 1, 1000000)) {
                    divisions = *value;
                }
                if (const XmlElement* signature = child.Child("time")) {
                    const std::string written =
                        signature->ChildText("beats") + "/" + signature->ChildText("beat-type");
                    if (const std::optional<Metre> read = ReadMetre(written)) metre = *read;
                }
            } else if (child.name == "backup") {
                // A backup cannot move before the measure's start.
                time = std::max<std::int64_t>(time - length, 0);
            } else if (child.name == "forward") {
                time += length;
            } else if (child.name == "note" && child.Child("grace") == nullptr) {
                const bool chord = child.Child("chord") != nullptr;
                const std::int64_t start = chord ? lastStart : time;
                if (!chord) {
                    lastStart = time;
                    time += length;
                }
                const XmlElement* pitch = child.Child("pitch");
                const std::optional<std::uint8_t> key =
                    pitch == nullptr ? std::nullopt : KeyOfPitch(*pitch);
                if (!key) continue;
                // Within the measure and a little after it: no tick beyond what it holds.
                const std::int64_t most = 4 * std::int64_t{metre.TicksPerBar()};
                const auto tick = [&](std::int64_t at) {
                    return measureStart +
                           std::clamp<std::int64_t>(at * kTicksPerQuarter / divisions, 0, most);
                };
                const auto from = static_cast<std::uint32_t>(tick(start));
                const auto to = static_cast<std::uint32_t>(tick(start + length));
                // Zero-length notes, and notes whose two ends were clamped to the same tick, are
                // dropped.
                if (to <= from) continue;
                bool tiedOn = false;
                for (const XmlElement& tie : child.children) {
                    tiedOn = tiedOn || (tie.name == "tie" && tie.Attribute("type") == "stop");
                }
                // A note ending a tie extends the latest note of the same track and key that ends
                // exactly where it starts; without such a note it is kept as a new one.
                if (tiedOn) {
                    const auto before =
                        std::find_if(notes.rbegin(), notes.rend(), [&](const HeardNote& n) {
                            return n.track == track && n.key == *key && n.end == from;
                        });
                    if (before != notes.rend()) {
                        before->end = before->release = to;
                        continue;
                    }
                }
                notes.push_back({from, to, to, *key, 80, 0, track});
            }
        }
        // The next measure starts one full bar later by the current metre, however many ticks this
        // measure's notes filled. Reading stops after kMostChartBars measures.
        measureStart += metre.TicksPerBar();
        if (++measures >= kMostChartBars) break;
    }
}

// The chords the import's harmony analysis hears in the notes of every part, each in
// the bar and column where it starts.
void AnalyseChords(const XmlElement& score,
                   std::vector<std::pair<Metre, std::vector<ChartChord>*>> bars,
                   std::vector<std::string>& approximations) {
    // Each part is its own track, numbered in document order, so ties join notes only within one
    // part.
    std::vector<HeardNote> notes;
    std::uint16_t track = 0;
    for (const XmlElement& part : score.children) {
        if (part.name == "part") CollectNotes(part, track++, notes);
    }
    // starts[i] is the first tick of bar i by the bars' own metres. A span is filed in the last
    // bar starting at or before it, so a span past the final bar lands in that bar's last column.
    std::vector<std::int64_t> starts;
    std::int64_t start = 0;
    for (const auto& bar : bars) {
        starts.push_back(start);
        start += bar.first.TicksPerBar();
    }
    for (const ChordSpan& span : AnalyseHarmony(std::move(notes))) {
        const auto after = std::upper_bound(starts.begin(), starts.end(), std::int64_t{span.start});
        if (after == starts.begin()) continue;
        const auto index = static_cast<std::size_t>(after - starts.begin() - 1);
        const Metre& metre = bars[index].first;
        std::vector<ChartChord>& chords = *bars[index].second;
        // Column within the bar: the ticks from the bar's start divided by kTicksPerColumn,
        // clamped to the bar's columns.
        const int column =
            std::clamp<int>(static_cast<int>((span.start - starts[index]) / kTicksPerColumn), 0,
                            metre.ColumnsPerBar() - 1);
        std::optional<std::string> name;
        // A span without a chord becomes a chord with no name.
        if (span.chord) name = ChordName(*span.chord);
        if (span.approximated && name) {
            approximations.push_back("notes of bar " + std::to_string(index + 1) + " -> " + *name);
        }
        // A later span starting in the same column replaces the chord just filed there.
        if (!chords.empty() && chords.back().column == column) chords.pop_back();
        chords.push_back({column, std::move(name)});
    }
}

}  // namespace

// A plain substring test for the root element's name; ReadMusicXml does the real parse.
bool LooksLikeMusicXml(std::string_view text) {
    return text.find("<score-partwise") != std::string_view::npos;
}

MusicXmlChart ReadMusicXml(std::string_view text) {
    MusicXmlChart read;
    const std::optional<XmlElement> root = ReadXml(text);
    // Anything that is no score-partwise document gives readable false. From here on readable is
    // true even if no bars come out.
    if (!root || root->name != "score-partwise") return read;
    read.readable = true;
    Chart& chart = read.chart;
    // The work title wins; the movement title is taken only when that one is empty or missing. Of
    // several composer creators, the last is kept.
    if (const XmlElement* work = root->Child("work")) chart.title = work->ChildText("work-title");
    if (chart.title.empty()) chart.title = root->ChildText("movement-title");
    if (const XmlElement* identification = root->Child("identification")) {
        for (const XmlElement& creator : identification->children) {
            if (creator.name == "creator" && creator.Attribute("type").value_or("") == "composer") {
                chart.composer = creator.text;
            }
        }
    }
    const XmlElement* part = nullptr;
    // The chord part is the first part with any <harmony>. Only when there is none is the first
    // part with pitched notes taken, and `analyse` is set.
    for (const XmlElement& candidate : root->children) {
        if (candidate.name == "part" && HasHarmony(candidate)) {
            part = &candidate;
            break;
        }
    }
    // A score without chord symbols: its chords as the notes of all its parts sound them.
    const bool analyse = part == nullptr;
    for (const XmlElement& candidate : root->children) {
        if (part == nullptr && candidate.name == "part" && HasPitchedNotes(candidate)) {
            part = &candidate;
        }
    }
    if (part == nullptr) return read;
    chart.tempoHundredths = FirstTempo(*part, *root);

    std::vector<XmlBar> bars;
    Metre metre;
    std::string key;
    std::int64_t divisions = 1;
    bool anyCoda = false;
    // Divisions, metre and key carry over from measure to measure, as MusicXML states them only
    // where they change.
    for (const XmlElement& measure : part->children) {
        if (measure.name != "measure") continue;
        XmlBar bar;
        std::int64_t time = 0;  // in divisions from the measure's start
        for (const XmlElement& child : measure.children) {
            if (child.name == "attributes") {
                if (const auto value = ReadInt(child.ChildText("divisions"), 1, 1000000)) {
                    divisions = *value;
                }
                if (const XmlElement* signature = child.Child("time")) {
                    const std::string written =
                        signature->ChildText("beats") + "/" + signature->ChildText("beat-type");
                    if (const std::optional<Metre> read_metre = ReadMetre(written)) {
                        metre = *read_metre;
                    }
                }
                if (const XmlElement* signature = child.Child("key")) {
                    if (std::optional<std::string> name = KeyName(*signature)) key = *name;
                }
            } else if (child.name == "harmony") {
                bool approximated = false;
                bool valid = false;
                std::string symbol;
                // Harmonies without a readable root are dropped; N.C. is kept as a chord without a
                // name.
                std::optional<std::string> name = HarmonyName(child, approximated, symbol, valid);
                if (!valid) continue;
                if (approximated && name) chart.approximations.push_back(symbol + " -> " + *name);
                // The chord stands at the time reached by the notes before it plus its <offset>,
                // both in divisions.
                std::int64_t at = time;
                if (const auto offset = ReadInt(child.ChildText("offset"), -100000000, 100000000)) {
                    at += *offset;
                }
                // Example: divisions 4 and at 6 give column 6 × 8 / 4 = 12, which is then clamped
                // into the bar's columns; an offset reaching before the measure start gives column
                // 0.
                const std::int64_t column =
                    std::clamp<std::int64_t>(at * 8 / divisions, 0, metre.ColumnsPerBar() - 1);
                bar.chords.push_back({static_cast<int>(column), std::move(name)});
            } else if (child.name == "note") {
                // Only notes that advance time count: chord tones share the previous note's start,
                // and grace notes take no time.
                if (child.Child("chord") != nullptr || child.Child("grace") != nullptr) continue;
                time += ReadInt(child.ChildText("duration"), 0, 100000000).value_or(0);
            } else if (child.name == "backup") {
                time -= ReadInt(child.ChildText("duration"), 0, 100000000).value_or(0);
                time = std::max<std::int64_t>(time, 0);
            } else if (child.name == "forward") {
                time += ReadInt(child.ChildText("duration"), 0, 100000000).value_or(0);
            }
        }
        bar.metre = metre;
        bar.key = key;
        // Stable, so chords written at the same column keep their document order.
        std::stable_sort(
            bar.chords.begin(), bar.chords.end(),
            [](const ChartChord& a, const ChartChord& b) { return a.column < b.column; });
        ReadMarks(measure, bar.form, bar.section);
        anyCoda = anyCoda || bar.form.coda;
        bars.push_back(std::move(bar));
        // At most kMostChartBars measures are read.
        if (bars.size() >= kMostChartBars) break;
    }
    // The bars read from the pitched part give the grid, and the heard chords fill their empty
    // chord lists. If none of the heard chords has a name, the chart gets no bars at all.
    if (analyse) {
        std::vector<std::pair<Metre, std::vector<ChartChord>*>> places;
        for (XmlBar& bar : bars) places.emplace_back(bar.metre, &bar.chords);
        AnalyseChords(*root, std::move(places), chart.approximations);
        const bool anyChord = std::any_of(bars.begin(), bars.end(), [](const XmlBar& bar) {
            return std::any_of(bar.chords.begin(), bar.chords.end(),
                               [](const ChartChord& chord) { return chord.name.has_value(); });
        });
        if (!anyChord) return read;
    }
    std::vector<FormMarks> marks;
    for (XmlBar& bar : bars) {
        // A jump is taken to the coda only when some bar in the piece carries a coda mark.
        if (bar.form.jump != Jump::None) bar.form.toCoda = anyCoda;
        marks.push_back(bar.form);
    }
    // The chart's bars are copied in the order PlayingOrder gives, each with its own metre,
    // chords, section and key.
    for (const std::size_t index : PlayingOrder(marks)) {
        const XmlBar& bar = bars[index];
        chart.bars.push_back({bar.metre, bar.chords, bar.section, bar.key});
    }
    return read;
}
