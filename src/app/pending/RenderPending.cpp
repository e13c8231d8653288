// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::CreateMidiFile(const std::string&, bool) { return Fail(1, "Rendering is not available yet."); }
