#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

// RunVorlax, with the program unable to write in `folder`: the folder loses its write
// permission, and when the tests run as root, whom a folder's mode does not stop, the
// program runs as the user nobody (files it should read must then be readable by others).
// The folder's permission comes back afterwards.
RunResult RunVorlaxWithReadOnlyFolder(const std::filesystem::path& folder,
                                      const std::vector<std::string>& args,
                                      const std::string& workDir = "",
                                      const std::string& input = "");

}  // namespace testsupport
