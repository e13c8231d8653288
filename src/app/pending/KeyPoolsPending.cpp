// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

bool CommandFile::BuildKeyPools(const std::string&) { return false; }
