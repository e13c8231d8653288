/*
 * Turns a parsed command file and its render into MusicXML partwise text. ChordStaff rebuilds the
 * chord part from the note-position lines, takes each strike's keys from the rendered note-ons by
 * strike index, and reports the piece's length in columns. EventStaff rounds each band part's
 * events onto that column grid and cuts them to that length. Each StaffPart is a time-ordered list
 * of non-overlapping Sounds, which PartWriter cuts bar by bar into written note values, tying the
 * pieces of one sound. MusicXmlScoreOf must build the chord staff first, since its length bounds
 * every other staff.
 */
#include "render/MusicXmlScore.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "harmony/ChordVocabulary.h"
#include "render/BandTypes.h"
#include "util/TextUtil.h"

namespace {

// One division a column: every grid position and length is a whole number of them.
constexpr int kDivisionsPerQuarter = kTicksPerQuarter / kTicksPerColumn;

// A <degree> element of a chord kind: `value` is the chord degree written in <degree-value>, and
// `alter` is the semitones written in <degree-alter>, so {'l', 5, -1} lowers the fifth by one. A
// zero `type` marks an unused slot, which HarmonyElement skips.
struct Degree {
    char type = 0;  // 'a' add, 'l' alter, 's' subtract; 0 for none
    int value = 0;
    int alter = 0;
};

// One table row. `suffix` is compared with ParsedChord::Suffix(), and `kind` is the MusicXML kind
// text. `degrees` holds up to four degree changes; a row that lists fewer leaves the rest
// value-initialised, with type 0.
struct KindRow {
    std::string_view suffix;
    std::string_view kind;
    std::array<Degree, 4> degrees;
};

// Every chord type of the table as a MusicXML kind with the degrees that make it up:
// a reader that knows only the kinds still gets the same notes.
constexpr KindRow kKindRows[] = {
    {"maj", "major", {}},
    {"7", "dominant", {}},
    {"maj7", "major-seventh", {}},
    {"9", "dominant-ninth", {}},
    {"maj9", "major-ninth", {}},
    {"add9", "major", {{{'a', 9, 0}}}},
    {"sus2", "suspended-second", {}},
    {"7sus2", "suspended-second", {{{'a', 7, 0}}}},
    {"sus4", "suspended-fourth", {}},
    {"7sus4", "suspended-fourth", {{{'a', 7, 0}}}},
    {"m", "minor", {}},
    {"m7", "minor-seventh", {}},
    {"m9", "minor-ninth", {}},
    {"madd9", "minor", {{{'a', 9, 0}}}},
    {"dim", "diminished", {}},
    {"dim7", "diminished-seventh", {}},
    {"m7b5", "half-diminished", {}},
    {"5", "power", {}},
    {"6", "major-sixth", {}},
    {"m6", "minor-sixth", {}},
    {"69", "major-sixth", {{{'a', 9, 0}}}},
    {"m69", "minor-sixth", {{{'a', 9, 0}}}},
    {"aug", "augmented", {}},
    {"m#5", "minor", {{{'l', 5, 1}}}},
    {"7#5", "augmented-seventh", {}},
    {"maj7#5", "major-seventh", {{{'l', 5, 1}}}},
    {"7b5", "dominant", {{{'l', 5, -1}}}},
    {"maj7b5", "major-seventh", {{{'l', 5, -1}}}},
    {"mMaj7", "major-minor", {}},
    {"m7b9", "minor-seventh", {{{'a', 9, -1}}}},
    {"7b9", "dominant", {{{'a', 9, -1}}}},
    {"7#9", "dominant", {{{'a', 9, 1}}}},
    {"7#11", "dominant", {{{'a', 11, 1}}}},
    {"7b13", "dominant", {{{'a', 13, -1}}}},
    {"7alt", "dominant", {{{'s', 5, 0}, {'a', 9, -1}, {'a', 9, 1}, {'a', 13, -1}}}},
    {"7#5#9", "augmented-seventh", {{{'a', 9, 1}}}},
    {"7b9#5", "augmented-seventh", {{{'a', 9, -1}}}},
    {"7b5b9", "dominant", {{{'l', 5, -1}, {'a', 9, -1}}}},
    {"7b5#9", "dominant", {{{'l', 5, -1}, {'a', 9, 1}}}},
    {"7b9b13", "dominant", {{{'a', 9, -1}, {'a', 13, -1}}}},
    {"7b9#11", "dominant", {{{'a', 9, -1}, {'a', 11, 1}}}},
    {"7#9#11", "dominant", {{{'a', 9, 1}, {'a', 11, 1}}}},
    {"7b9#9", "dominant", {{{'a', 9, -1}, {'a', 9, 1}}}},
    {"9#11", "dominant-ninth", {{{'a', 11, 1}}}},
    {"9b5", "dominant-ninth", {{{'l', 5, -1}}}},
    {"9#5", "dominant-ninth", {{{'l', 5, 1}}}},
    {"maj7#11", "major-seventh", {{{'a', 11, 1}}}},
    {"maj9#11", "major-ninth", {{{'a', 11, 1}}}},
    {"11", "dominant-11th", {{{'s', 3, 0}}}},
    {"m11", "minor-11th", {}},
    {"13", "dominant-13th", {{{'s', 11, 0}}}},
    {"m13", "minor-13th", {}},
    {"maj13", "major-13th", {{{'s', 11, 0}}}},
    {"13b9", "dominant-13th", {{{'l', 9, -1}, {'s', 11, 0}}}},
    {"13#9", "dominant-13th", {{{'l', 9, 1}, {'s', 11, 0}}}},
    {"13#11", "dominant-13th", {{{'l', 11, 1}}}},
    {"9sus4", "suspended-fourth", {{{'s', 5, 0}, {'a', 7, 0}, {'a', 9, 0}}}},
    {"13sus4", "suspended-fourth", {{{'s', 5, 0}, {'a', 7, 0}, {'a', 9, 0}, {'a', 13, 0}}}},
    {"7b9sus4", "suspended-fourth", {{{'a', 7, 0}, {'a', 9, -1}}}},
    {"7b13sus4", "suspended-fourth", {{{'a', 7, 0}, {'a', 13, -1}}}},
    {"mb6", "minor", {{{'a', 6, -1}}}},
    {"add11", "major", {{{'a', 11, 0}}}},
};

// Escapes markup characters through XmlEntity and drops every byte below 0x20 except tab, so a
// newline or carriage return vanishes. Bytes from 0x80 up pass through unchanged. For example, A&B
// followed by a newline yields A, the entity for '&' and B, with no line break.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (const std::string_view entity = XmlEntity(c); !entity.empty()) {
            out += entity;
        } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
            // Control characters have no place in XML 1.0 text.
            out += c;
        }
    }
    return out;
}

// A note name as a step and an alteration: "Bb" is B, -1.
struct Spelled {
    // An upper-case letter from A to G once SpellingAt accepts it; C by default.
    char step = 'C';
    // Semitones from the natural step, -1, 0 or 1 as SpellingAt reads them.
    int alter = 0;
};

// The root spelled at the start of `text` ("bbm7" is Bb); none when it is no note.
std::optional<Spelled> SpellingAt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Upper-casing lets a lower-case root such as the first 'b' of "bbm7" be read as the step B.
    // The second character is then the accidental, so at most one sharp or flat is ever counted.
    const char step = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (step < 'A' || step > 'G') return std::nullopt;
    int alter = 0;
    // A name with no accidental, or with any other second character as in "Cm", keeps alter 0.
    if (text.size() > 1 && text[1] == '#') alter = 1;
    if (text.size() > 1 && text[1] == 'b') alter = -1;
    return Spelled{step, alter};
}

// Writes `<element>-step>` and, only for a non-zero alteration, `<element>-alter>`. With element
// "bass" and Bb it appends <bass-step>B</bass-step><bass-alter>-1</bass-alter>. The enclosing
// <root> or <bass> element is left to the caller.
void AddSpelling(std::string& out, std::string_view element, const Spelled& spelled) {
    const auto tag = [&](std::string_view open, std::string_view part) {
        out.append(open);
        out.append(element);
        out.append(part);
    };
    tag("<", "-step>");
    out.push_back(spelled.step);
    tag("</", "-step>");
    if (spelled.alter != 0) {
        tag("<", "-alter>");
        out.append(std::to_string(spelled.alter));
        tag("</", "-alter>");
    }
}

// The <harmony> element of a chord name as the command file wrote it.
std::string HarmonyElement(const std::string& name) {
    // The chord is parsed from the form that WithPlainAccidentals gives. The root and bass below
    // are read from that same text, so all three agree on where the accidental sits.
    const std::string plain = WithPlainAccidentals(name);
    const std::optional<ParsedChord> chord = ParseChordName(plain, "3");
    std::string out = "<harmony print-frame=\"no\">";
    // A name the parser rejects, or one that stands for silence, is written with kind none and the
    // text N.C., still with a root element of step C.
    if (!chord || chord->IsSilent()) {
        return out +
               "<root><root-step>C</root-step></root><kind text=\"N.C.\">none</kind></harmony>";
    }
    // A name that does not start with A to G falls back to Spelled's default, C natural.
    const Spelled root = SpellingAt(plain).value_or(Spelled{});
    out += "<root>";
    AddSpelling(out, "root", root);
    out += "</root>";
    // The whole table is searched and the last row whose suffix matches wins. A suffix not in the
    // table leaves the first row, kind major with no degrees, while the text attribute below still
    // shows the real spelling.
    const KindRow* row = &kKindRows[0];
    for (const KindRow& candidate : kKindRows) {
        if (candidate.suffix == chord->Suffix()) row = &candidate;
    }
    // The text attribute carries the chord type's own spelling, so a reader shows the written name
    // even where several suffixes share one kind. An empty spelling leaves the attribute out.
    const std::string_view shown = chord->type->spelling;
    out += "<kind";
    if (!shown.empty()) {
        out += " text=\"";
        out += Escaped(shown);
        out += '"';
    }
    out += '>';
    out += row->kind;
    out += "</kind>";
    // The bass is spelled from the text after the last '/', so "C7/Bb" writes bass B with alter
    // -1. When no slash is found, or that text is no note, the element is left out even though the
    // chord reports a bass.
    if (chord->HasBass()) {
        const std::size_t slash = plain.rfind('/');
        const std::optional<Spelled> bass =
            slash == std::string::npos ? std::nullopt : SpellingAt(plain.substr(slash + 1));
        if (bass) {
            out += "<bass>";
            AddSpelling(out, "bass", *bass);
            out += "</bass>";
        }
    }
    // Degrees come after the bass, the order the MusicXML harmony element requires. "7b5b9", for
    // instance, writes an alter of the 5th by -1 and then an add of the 9th with alter -1.
    for (const Degree& degree : row->degrees) {
        if (degree.type == 0) continue;
        const std::string_view type = degree.type == 'a'   ? "add"
                                      : degree.type == 'l' ? "alter"
                                                           : "subtract";
        out += "<degree><degree-value>";
        out += std::to_string(degree.value);
        out += "</degree-value><degree-alter>";
        out += std::to_string(degree.alter);
        out += "</degree-alter><degree-type>";
        out += type;
        out += "</degree-type></degree>";
    }
    return out + "</harmony>";
}

// A run of columns from the first bar of the music: notes, or silence when `keys` is
// empty. `harmony` is the chord name that starts here, or empty.
struct Sound {
    // Start and end are columns counted from the first bar, with the end excluded: a sound with
    // start 8 and end 12 fills four columns.
    std::int64_t start = 0;
    std::int64_t end = 0;
    // MIDI keys sounded together, sorted ascending by both builders; empty for a silence.
    std::vector<int> keys;
    std::string harmony;
    // Spell pitches with sharps rather than flats. Only the chord staff sets this, from a '#' in
    // the chord name, so band parts always use flat names.
    bool sharps = false;
};

// Treble and Bass change only the clef sign. Percussion also makes WriteNote write unpitched
// notes, placed by DrumSpotOf.
enum class Clef { Treble, Bass, Percussion };

struct StaffPart {
    std::string name;
    Clef clef = Clef::Treble;
    // Zero-based; the part list writes it plus one, because MusicXML counts channels from 1.
    int channel = 0;
    int program = -1;           // General MIDI, or below 0 for none
    std::vector<Sound> sounds;  // in time order, never overlapping
};

// Indexed by pitch class, with 0 as C; used when a sound asks for sharps.
constexpr std::array<std::string_view, 12> kSharpNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};

// Octaves follow key / 12 - 1, so key 60 is written as step C, octave 4, and key 61 with sharps as
// C, alter 1, octave 4. Without sharps, the name comes from FlatNameOfPitchClass and is split by
// SpellingAt in the same way.
void AddPitch(std::string& out, int key, bool sharps) {
    const int pitchClass = key % 12;
    const std::string_view name = sharps ? kSharpNames[static_cast<std::size_t>(pitchClass)]
                                         : FlatNameOfPitchClass(pitchClass);
    const Spelled spelled = SpellingAt(name).value_or(Spelled{});
    out += "<pitch><step>";
    out += spelled.step;
    out += "</step>";
    if (spelled.alter != 0) out += "<alter>" + std::to_string(spelled.alter) + "</alter>";
    out += "<octave>" + std::to_string(key / 12 - 1) + "</octave></pitch>";
}

// The display position of a drum on the percussion staff (`step` and `octave`), and whether its
// head is drawn as an x.
struct DrumSpot {
    char step;
    int octave;
    bool cross;
};

// Where a General MIDI drum sits on a percussion staff, and whether it has a cross head.
DrumSpot DrumSpotOf(int key) {
    // The keys listed in pairs share one display position. Every key not listed lands on B5 with a
    // cross head, so an unknown drum still shows.
    switch (key) {
        case 35:
        case 36:
            return {'F', 4, false};
        case 38:
        case 40:
            return {'C', 5, false};
        case 37:
        case 39:
            return {'C', 5, true};
        case 41:
        case 43:
            return {'A', 4, false};
        case 45:
        case 47:
            return {'D', 5, false};
        case 48:
        case 50:
            return {'E', 5, false};
        case 44:
            return {'D', 4, true};
        case 42:
        case 46:
            return {'G', 5, true};
        case 49:
        case 57:
            return {'A', 5, true};
        case 51:
        case 53:
        case 59:
            return {'F', 5, true};
        default:
            return {'B', 5, true};
    }
}

// A written note value: its length in columns, the MusicXML type name, and whether it is dotted.
// The whole note is 32 columns, so one column is a 32nd and <duration> values are counted in
// columns, matching kDivisionsPerQuarter.
struct NoteValue {
    int columns;
    std::string_view type;
    bool dotted;
};

// Longest first; a dotted value stands where its plain value could.
constexpr NoteValue kNoteValues[] = {
    {32, "whole", false},  {24, "half", true},  {16, "half", false},  {12, "quarter", true},
    {8, "quarter", false}, {6, "eighth", true}, {4, "eighth", false}, {3, "16th", true},
    {2, "16th", false},    {1, "32nd", false},
};

// The longest value that may stand at `at` (columns from the bar's start) and fits:
// a plain value on a multiple of itself, a dotted one on a multiple of twice its plain
// value or, in a compound metre, on a beat.
const NoteValue& ValueAt(std::int64_t at, std::int64_t length, int beatColumns) {
    // Example with eight-column beats: at 4 with 12 columns left, values longer than 12 are
    // skipped. The dotted quarter fails (4 is no multiple of 16, and 12 is not the beat), the
    // quarter fails (4 % 8), the dotted eighth fails (4 % 8), and the eighth fits. With 12-column
    // beats, a dotted quarter at 12 is chosen because it equals the beat.
    for (const NoteValue& value : kNoteValues) {
        if (value.columns > length) continue;
        if (!value.dotted && at % value.columns == 0) return value;
        // The undotted value that a dotted one extends: 24 gives 16, 12 gives 8, 6 gives 4 and 3
        // gives 2.
        const int plain = value.columns / 3 * 2;
        if (value.dotted &&
            (at % (2 * plain) == 0 || (value.columns == beatColumns && at % beatColumns == 0))) {
            return value;
        }
    }
    // The one-column value matches any position once the length is at least 1, so this line is
    // reached only for a length below 1.
    return kNoteValues[std::size(kNoteValues) - 1];
}

// Writes one part's <note> elements into the shared output, bar by bar. Bars must be written in
// order, because `next_` only moves forward past sounds that have ended and `barStart_` lets
// ValueAt align values to the current bar. The StaffPart is held by reference and must outlive the
// writer.
class PartWriter {
public:
    PartWriter(std::string& out, const StaffPart& part, int beatColumns)
        : out_(out), part_(part), beatColumns_(beatColumns) {}

    // The notes and rests of columns [from, to) of one bar.
    void WriteBar(std::int64_t from, std::int64_t to) {
        barStart_ = from;
        while (next_ < part_.sounds.size() && part_.sounds[next_].end <= from) ++next_;
        std::int64_t at = from;
        bool wrote = false;
        // Each sound that starts before the bar's end is written cut to the bar, with a rest
        // filling any gap before it.
        for (std::size_t i = next_; i < part_.sounds.size() && part_.sounds[i].start < to; ++i) {
            const Sound& sound = part_.sounds[i];
            const std::int64_t start = std::max(sound.start, from);
            if (start > at) {
                WriteRun(at, start, nullptr, false, false);
                wrote = true;
            }
            const std::int64_t end = std::min(sound.end, to);
            // A sound begun in an earlier bar is tied in, and one that runs past the bar line is
            // tied out, so the tie crosses the bar line.
            WriteRun(start, end, &sound, start > sound.start, end < sound.end);
            wrote = true;
            at = end;
        }
        // When no sound touches the bar, it gets one whole-measure rest with the bar's full
        // length, whatever the metre.
        if (!wrote) {
            out_ += "<note><rest measure=\"yes\"/><duration>" + std::to_string(to - from) +
                    "</duration><voice>1</voice></note>";
            return;
        }
        // Silence from the last sound to the bar line.
        if (at < to) WriteRun(at, to, nullptr, false, false);
    }

private:
    // Splits columns [from, to) into the longest values ValueAt allows, one after another. In a
    // sounding run, every piece but the first ties back and every piece but the last ties on;
    // `tiedIn` and `tiedOut` add the ties at the run's ends that cross a bar line. For example, a
    // run of 10 columns from a bar start becomes a quarter tied to a 16th.
    void WriteRun(std::int64_t from, std::int64_t to, const Sound* sound, bool tiedIn,
                  bool tiedOut) {
        const bool silent = sound == nullptr || sound->keys.empty();
        for (std::int64_t at = from; at < to;) {
            const NoteValue& value = ValueAt(at - barStart_, to - at, beatColumns_);
            const bool first = at == from;
            const bool last = at + value.columns >= to;
            // The chord name goes before the first piece only, and only where the sound itself
            // begins, so a sound continued from the bar before does not repeat it.
            if (first && sound != nullptr && sound->start == from && !sound->harmony.empty()) {
                out_ += HarmonyElement(sound->harmony);
            }
            const bool tieStop = !silent && (!first || tiedIn);
            const bool tieStart = !silent && (!last || tiedOut);
            // Rests carry no ties. A silent Sound that has a chord name still gets its harmony
            // above the rest.
            if (silent) {
                WriteNote(value, nullptr, 0, false, false, false);
            } else {
                // Every key is written as its own note. All keys after the first carry <chord/>,
                // so they stack on the first, and each is tied separately.
                for (std::size_t k = 0; k < sound->keys.size(); ++k) {
                    WriteNote(value, sound, sound->keys[k], k > 0, tieStop, tieStart);
                }
            }
            at += value.columns;
        }
    }

    // Elements are appended in the order the MusicXML note element requires: chord, pitch or
    // unpitched or rest, duration, tie, voice, type, dot, notehead, notations. The <tie> elements
    // serve playback and the <tied> notations draw the arc, so both are written.
    void WriteNote(const NoteValue& value, const Sound* sound, int key, bool chord, bool tieStop,
                   bool tieStart) {
        out_ += "<note>";
        if (chord) out_ += "<chord/>";
        std::optional<DrumSpot> drum;
        // A null sound is the only way a rest is asked for; WriteRun passes null for every silent
        // piece.
        if (sound == nullptr) {
            out_ += "<rest/>";
        } else if (part_.clef == Clef::Percussion) {
            drum = DrumSpotOf(key);
            out_ += "<unpitched><display-step>";
            out_ += drum->step;
            out_ += "</display-step><display-octave>" + std::to_string(drum->octave) +
                    "</display-octave></unpitched>";
        } else {
            AddPitch(out_, key, sound->sharps);
        }
        out_ += "<duration>" + std::to_string(value.columns) + "</duration>";
        if (tieStop) out_ += "<tie type=\"stop\"/>";
        if (tieStart) out_ += "<tie type=\"start\"/>";
        out_ += "<voice>1</voice><type>";
        out_ += value.type;
        out_ += "</type>";
        if (value.dotted) out_ += "<dot/>";
        if (drum && drum->cross) out_ += "<notehead>x</notehead>";
        if (tieStop || tieStart) {
            out_ += "<notations>";
            if (tieStop) out_ += "<tied type=\"stop\"/>";
            if (tieStart) out_ += "<tied type=\"start\"/>";
            out_ += "</notations>";
        }
        out_ += "</note>";
    }

    std::string& out_;
    const StaffPart& part_;
    // Columns per beat; always replaced by the constructor's value.
    int beatColumns_ = 8;
    // The column where the bar being written starts; ValueAt measures positions from it.
    std::int64_t barStart_ = 0;
    // Index of the first sound that had not ended before the current bar.
    std::size_t next_ = 0;
};

// The chord part as the note-position lines strike and hold it, walked as the render
// walks them; each strike sounds the keys the render gave it.
StaffPart ChordStaff(const ParsedFile& file, const RenderedEvents& rendered,
                     std::int64_t& totalColumns) {
    const MusicData& music = file.music;
    // Gives each strike, in order, its chord index, negative when no chord is named. keys[i]
    // collects the distinct keys the render played for strike i.
    const std::vector<int> strikeChords = CompleteChordList(music);
    std::vector<std::vector<int>> keys(strikeChords.size());
    for (const NoteEvent& event : rendered.events) {
        if (!IsNoteOn(event) || event.strikeIndex < 0) continue;
        const auto index = static_cast<std::size_t>(event.strikeIndex);
        // Strike indices beyond the chord list are ignored, as are events with no strike.
        if (index >= keys.size()) continue;
        std::vector<int>& list = keys[index];
        if (std::find(list.begin(), list.end(), event.key) == list.end()) list.push_back(event.key);
    }
    // Sorting gives a fixed order to the stacked notes.
    for (std::vector<int>& list : keys) std::sort(list.begin(), list.end());
    const auto nameOf = [&](int strike) -> std::string {
        const int index = strikeChords[static_cast<std::size_t>(strike)];
        return index < 0 ? std::string("N.C.") : music.chords[static_cast<std::size_t>(index)].name;
    };

    StaffPart part{"Chords", Clef::Treble, kChordsChannel, file.params.Program, {}};
    // Only the file's main time signature is used to turn bars into columns.
    const int columnsPerBar = file.params.TimeSignature.ColumnsPerBar();
    std::int64_t bar = 0;
    // Counts strikes across all blocks, so it keeps pace with the indices of strikeChords. It
    // stays at -1 until the first '+'.
    int strike = -1;
    // The name of the previous strike, kept across blocks, so a chord struck again under the same
    // name gets no second label.
    std::string lastName;
    for (const MusicBlock& block : music.blocks) {
        // Blocks without a note-position line are skipped without advancing `bar`, so their bars
        // take no columns in the score.
        if (block.noteLine == 0) continue;
        const std::int64_t first = bar * columnsPerBar;
        bool sounding = false;
        // Ends the sound being held, if any, at `column`.
        const auto release = [&](std::int64_t column) {
            if (sounding) part.sounds.back().end = column;
            sounding = false;
        };
        // Begins the next strike's sound with a one-column length, which `release` later replaces.
        // A strike past the collected keys gets neither keys nor a name, and is removed below.
        const auto start = [&](std::int64_t column) {
            ++strike;
            Sound sound;
            sound.start = column;
            sound.end = column + 1;
            if (static_cast<std::size_t>(strike) < keys.size()) {
                sound.keys = keys[static_cast<std::size_t>(strike)];
                std::string name = nameOf(strike);
                sound.sharps = name.find('#') != std::string::npos;
                if (name != lastName) sound.harmony = name;
                lastName = std::move(name);
            }
            part.sounds.push_back(std::move(sound));
            sounding = true;
        };
        for (std::size_t column = 0; column < block.strikes.size(); ++column) {
            const std::int64_t at = first + static_cast<std::int64_t>(column);
            const char c = block.strikes[column];
            // A '+' strikes anew, ending any held sound first, so consecutive '+' columns give
            // back-to-back sounds.
            if (c == '+') {
                release(at);
                start(at);
            } else if (c == '#') {
                // A '#' holds whatever is sounding; after a gap it starts a new strike instead. At
                // a block's start nothing is sounding, so a '#' there also starts a strike. Before
                // the first strike it is ignored.
                if (sounding || strike < 0) continue;
                start(at);
            } else {
                // Any other character is silence.
                release(at);
            }
        }
        // Nothing is held across a block boundary.
        release(first + static_cast<std::int64_t>(block.strikes.size()));
        bar += block.bars;
    }
    // The score's length, returned to the caller so that the band staffs are cut to it.
    totalColumns = bar * columnsPerBar;
    // A strike that no chord names and no key sounds keeps its place as a rest only when
    // it carries a name; others merge into the silence around them.
    std::erase_if(part.sounds,
                  [](const Sound& sound) { return sound.keys.empty() && sound.harmony.empty(); });
    return part;
}

// A band part's events on the grid: each onset rounded to its nearest column, the notes
// struck together held to the next onset at most.
StaffPart EventStaff(const BandPart& band, std::int64_t offsetTicks, std::int64_t totalColumns) {
    // Notes are paired by key, first in, first out: each release ends the oldest open onset of its
    // key. Sounds are grouped by onset column, so notes struck on the same column become one chord
    // lasting to the latest release.
    StaffPart part{band.name, Clef::Treble, band.channel, band.program, {}};
    if (band.channel == kDrumsChannel) part.clef = Clef::Percussion;
    std::map<int, std::vector<std::int64_t>> open;  // key -> onset ticks not yet released
    std::map<std::int64_t, Sound> onsets;
    // Ticks are taken relative to the piece's start, clamped at 0, and rounded to the nearest
    // column. With T ticks per column, tick offset + T lands on column 1, and anything before
    // offset + T/2 lands on column 0.
    const auto column = [&](std::int64_t tick) {
        const std::int64_t relative = std::max<std::int64_t>(tick - offsetTicks, 0);
        return (relative + kTicksPerColumn / 2) / kTicksPerColumn;
    };
    const auto close = [&](int key, std::int64_t tick) {
        std::vector<std::int64_t>& starts = open[key];
        if (starts.empty()) return;
        const std::int64_t from = column(starts.front());
        starts.erase(starts.begin());
        // Onsets at or past the score's end are dropped.
        if (from >= totalColumns) return;
        Sound& sound = onsets[from];
        sound.start = from;
        // A sound is at least one column long, and never shorter than any other note of the same
        // onset has already made it.
        sound.end = std::max({sound.end, from + 1, column(tick)});
        if (std::find(sound.keys.begin(), sound.keys.end(), key) == sound.keys.end()) {
            sound.keys.push_back(key);
        }
    };
    long long keySum = 0;
    long long keyCount = 0;
    for (const NoteEvent& event : band.events) {
        // A note-on with velocity 0 is treated as a release, as is every other event.
        if (IsNoteOn(event) && event.velocity > 0) {
            open[event.key].push_back(event.tick);
            keySum += event.key;
            ++keyCount;
        } else {
            close(event.key, event.tick);
        }
    }
    // Notes that are never released end one column after their onset. `close` removes the front
    // onset each time, so the loop ends.
    for (auto& [key, starts] : open) {
        while (!starts.empty()) close(key, starts.front() + kTicksPerColumn);
    }
    // The map is ordered by column, so the sounds come out in time order.
    for (auto& [at, sound] : onsets) {
        std::sort(sound.keys.begin(), sound.keys.end());
        part.sounds.push_back(std::move(sound));
    }
    // Each sound is cut at the next onset and at the score's end, which makes the sounds
    // non-overlapping as WriteBar requires. A note held past the next strike is shortened, not
    // tied.
    for (std::size_t i = 0; i < part.sounds.size(); ++i) {
        std::int64_t limit = totalColumns;
        if (i + 1 < part.sounds.size()) limit = part.sounds[i + 1].start;
        part.sounds[i].end = std::min(part.sounds[i].end, limit);
    }
    // A pitched part whose average key (an integer mean) is below 60 gets the bass clef; the chord
    // staff uses 55 instead.
    if (part.clef != Clef::Percussion && keyCount > 0 && keySum / keyCount < 60) {
        part.clef = Clef::Bass;
    }
    if (part.clef == Clef::Percussion) {
        // Two drums drawn on one line are one note head.
        for (Sound& sound : part.sounds) {
            // The keys are already sorted, so among drums that share a display position the lowest
            // key is kept: 42 and 46 both sit on G5, and only 42 stays.
            std::vector<int> kept;
            for (const int key : sound.keys) {
                const DrumSpot spot = DrumSpotOf(key);
                const bool taken = std::any_of(kept.begin(), kept.end(), [&](int other) {
                    const DrumSpot seen = DrumSpotOf(other);
                    return seen.step == spot.step && seen.octave == spot.octave;
                });
                if (!taken) kept.push_back(key);
            }
            sound.keys = std::move(kept);
        }
    }
    return part;
}

std::string ClefElement(Clef clef) {
    switch (clef) {
        case Clef::Bass:
            return "<clef><sign>F</sign><line>4</line></clef>";
        case Clef::Percussion:
            return "<clef><sign>percussion</sign></clef>";
        case Clef::Treble:
            break;
    }
    return "<clef><sign>G</sign><line>2</line></clef>";
}

// The same text from TempoText goes into both the shown metronome mark and the sound element's
// playback tempo, each counted in quarter notes.
std::string TempoDirection(int hundredths) {
    const std::string tempo = TempoText(hundredths);
    return "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</"
           "beat-unit><per-minute>" +
           tempo + "</per-minute></metronome></direction-type><sound tempo=\"" + tempo +
           "\"/></direction>";
}

}  // namespace

// Compares the name's last nine bytes, lower-cased, with the lower-case ending. A name shorter
// than the ending is rejected before any indexing.
bool IsMusicXmlName(const std::string& fileName) {
    constexpr std::string_view kEnding = ".musicxml";
    if (fileName.size() < kEnding.size()) return false;
    for (std::size_t i = 0; i < kEnding.size(); ++i) {
        const char c = fileName[fileName.size() - kEnding.size() + i];
        if (std::tolower(static_cast<unsigned char>(c)) != kEnding[i]) return false;
    }
    return true;
}

std::string MusicXmlScoreOf(const ParsedFile& file, const RenderedEvents& rendered) {
    const Parameters& params = file.params;
    std::int64_t totalColumns = 0;
    std::vector<StaffPart> parts;
    // The chord staff is built first: it becomes part P1 and sets totalColumns, which the band
    // staffs need.
    parts.push_back(ChordStaff(file, rendered, totalColumns));
    {
        long long sum = 0;
        long long count = 0;
        for (const Sound& sound : parts.front().sounds) {
            for (const int key : sound.keys) {
                sum += key;
                ++count;
            }
        }
        // The chord part switches to the bass clef when its average key, as an integer mean, is
        // below 55.
        if (count > 0 && sum / count < 55) parts.front().clef = Clef::Bass;
    }
    // Band events are counted in ticks from the render's start, while columns count from the
    // piece's start bar. Subtracting this offset puts both on one grid, and earlier events clamp
    // to column 0.
    const std::int64_t offsetTicks =
        std::int64_t{PieceStartBar(params)} * params.TimeSignature.TicksPerBar();
    for (const BandPart& band : rendered.band.parts) {
        parts.push_back(EventStaff(band, offsetTicks, totalColumns));
    }

    std::string out;
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"3.1\">\n";
    out += "<work><work-title>" + Escaped(params.TrackName) + "</work-title></work>\n";
    out += "<identification><encoding><software>VORLAX</software></encoding></identification>\n";
    out += "<part-list>\n";
    // Parts are numbered P1, P2 and so on in the order they were built; the same ids name the
    // <part> elements below.
    for (std::size_t p = 0; p < parts.size(); ++p) {
        // The instrument a player hears it on: the part's MIDI channel and program.
        const std::string id = "P" + std::to_string(p + 1);
        const std::string name = Escaped(parts[p].name);
        out += "<score-part id=\"" + id + "\"><part-name>" + name +
               "</part-name><score-instrument id=\"" + id + "-I1\"><instrument-name>" + name +
               "</instrument-name></score-instrument><midi-instrument id=\"" + id +
               "-I1\"><midi-channel>" + std::to_string(parts[p].channel + 1) + "</midi-channel>";
        // A negative program writes no <midi-program>. Others are written plus one, because
        // MusicXML counts programs from 1.
        if (parts[p].program >= 0) {
            out += "<midi-program>" + std::to_string(parts[p].program + 1) + "</midi-program>";
        }
        out += "</midi-instrument></score-part>\n";
    }
    out += "</part-list>\n";

    const Metre& metre = params.TimeSignature;
    const int columnsPerBar = metre.ColumnsPerBar();
    // Only whole bars are counted. At least one measure is written below even when the score is
    // empty.
    const std::int64_t bars = totalColumns / columnsPerBar;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        out += "<part id=\"P" + std::to_string(p + 1) + "\">\n";
        PartWriter writer(out, parts[p], metre.ColumnsPerBeat());
        std::size_t nextTempo = 0;
        for (std::int64_t bar = 0; bar < std::max<std::int64_t>(bars, 1); ++bar) {
            out += "<measure number=\"" + std::to_string(bar + 1) + "\">";
            if (bar == 0) {
                // The first measure of every part carries the divisions, a key with no sharps or
                // flats, the time signature and the clef.
                out += "<attributes><divisions>" + std::to_string(kDivisionsPerQuarter) +
                       "</divisions><key><fifths>0</fifths></key><time><beats>" +
                       std::to_string(metre.beats) + "</beats><beat-type>" +
                       std::to_string(metre.unit) + "</beat-type></time>" +
                       ClefElement(parts[p].clef) + "</attributes>";
                // The opening tempo goes in the first part only.
                if (p == 0 && params.Tempo > 0) out += TempoDirection(params.Tempo);
            }
            if (p == 0) {
                const std::vector<TempoChange>& changes = file.music.tempoChanges;
                // Tempo changes are read in order up to the current bar. A change at bar 0 is
                // written only when no opening tempo was, so the first bar never gets two.
                while (nextTempo < changes.size() && changes[nextTempo].bar <= bar) {
                    if (changes[nextTempo].bar == bar && (bar > 0 || params.Tempo == 0)) {
                        out += TempoDirection(changes[nextTempo].tempoHundredths);
                    }
                    ++nextTempo;
                }
            }
            // Each bar's columns follow straight on from the last bar's, as WriteBar needs.
            writer.WriteBar(bar * columnsPerBar, (bar + 1) * columnsPerBar);
            out += "</measure>\n";
        }
        out += "</part>\n";
    }
    out += "</score-partwise>\n";
    return out;
}
