// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::GenerateFunkGroove(const std::string&, bool) { return Fail(1, "-rfg is not available yet."); }
