#pragma once

#include <span>
#include <string>

#include "cmdfile/Parse.h"
#include "util/Random.h"
#include "util/Status.h"

// Song form: sections ("[Verse]"), their first and second endings ("[1.]", "[2.]"), a play
// order ("Form: Verse Chorus x2 Chorus +2") and transposition ("+Transpose = -2", a
// section's "Transpose=2", an entry's "+2"). Every one of these lines is refused by the
// plain reader, so a file without them reads exactly as it always did.
//
// A song with a form is read by writing it out longhand, as the flat file a musician
// would have typed, and reading that; what the reading says about a line is then said
// about the line it was written on.

// Whether the lines may hold song form: a quick look at the first characters of each
// line, so that a long flat piece costs nearly nothing. It may say yes for a file
// without form (a section line inside a comment block); the reading then finds none.
bool MayHaveSongForm(std::span<const std::string> lines);

// Reads a command file whose lines may hold song form. `readFlat` is the plain reader.
// With options.asWritten the music is read as written: every written line once in file
// order, untransposed, for the writers that put their result back on those lines.
Expected<ParsedFile> ParseSongForm(std::span<const std::string> lines, const ParseOptions& options,
                                   Random& random);
