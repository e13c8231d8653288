// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::ImportMidiChords(const std::string&, const std::string&, bool) { return Fail(1, "-m is not available yet."); }
