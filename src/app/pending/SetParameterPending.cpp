// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::SetParameter(std::vector<std::string>&, std::string_view) { return Fail(1, "Setting parameters is not available yet."); }
