// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::GenerateAutoChords(const std::string&, bool) { return Fail(1, "-ac is not available yet."); }
