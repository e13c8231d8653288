// Placeholder until the operation lands; removed by the change that builds it.
#include "cmdfile/CommandFile.h"

Status CommandFile::LoadAndParse() { return Fail(1, "Reading command files is not available yet."); }
Status CommandFile::Parse(const std::vector<std::string>&) { return Fail(1, "Reading command files is not available yet."); }
