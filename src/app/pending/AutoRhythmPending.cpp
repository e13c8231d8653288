// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::GenerateAutoRhythm(const std::string&, bool) { return Fail(1, "-ar is not available yet."); }
