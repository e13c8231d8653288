// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::GenerateRandomMelodies(const std::string&, bool) { return Fail(1, "-grm is not available yet."); }
