#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the program spells the roots and slash basses of the chord names it writes.
// Flats is the long-standing default (Db, Eb, Gb, Ab, Bb); Key spells each pitch class
// as a musician reading in that key would: by its scale degree from the tonic, so D major
// gives C#m7b5 and F#m, E minor gives D/F#, F major gives Bb.
enum class Spelling : std::uint8_t { Flats, Key };

// The key a Key spelling is taken from: the tonic's letter as written (F# and Gb are
// different keys on paper) and its pitch class.
struct SpellingKey {
    char letter = 'C';       // 'A'..'G'
    int tonic = 0;           // pitch class 0..11
    bool sharpName = false;  // F# rather than Gb: black keys off the scale take sharps
};

// The key of a text such as "D", "F#m", "Ebmaj7", "bbm" (a root letter of either case, an
// optional '#' or 'b', anything after it). Nothing when no root can be read (H, Cb, E#).
std::optional<SpellingKey> ReadSpellingKey(std::string_view keyText);

// The name of a pitch class 0..11. Flats, or Key without a key, give the flat name. Key
// names the pitch class by its degree from the tonic (1 b2 2 b3 3 4 #4 5 b6 6 b7 7); where
// that would need Cb, Fb, E#, B# or a double accidental, the plain enharmonic is used
// instead (B, E, F, C, or the key's own side of the keyboard). Always one of the 17
// spellings the chord reader accepts.
std::string_view SpellPitchClass(int pitchClass, Spelling spelling, const SpellingKey* key);

// A chord name with its root and its slash bass respelled; the rest of the name is kept.
// A name whose root cannot be read (N.C., a bad name) comes back unchanged, and so does
// every name under Flats when it is already flat-spelled.
std::string RespellChordName(std::string_view chordName, Spelling spelling, const SpellingKey* key);

// A key signature: sharps above 0, flats below (-7..7), and whether the key is minor.
struct KeySignature {
    int sharps = 0;
    bool minor = false;

    bool operator==(const KeySignature&) const = default;
};

// The signature of a key such as "D", "Bb", "F#m", "ebm" (a root as ReadSpellingKey reads
// it, then "m" or "min" for minor). The side of the circle follows the name: F# has six
// sharps, Gb six flats; a name whose signature would need more than seven (Dbm, G#) is
// given its enharmonic signature. Nothing when no root can be read.
std::optional<KeySignature> KeySignatureOf(std::string_view keyText);
