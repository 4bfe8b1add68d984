// The folder this program was started from (to find the ISF-host modules installed beside it).
#pragma once

#include <filesystem>

namespace zelto::isf_tool {

std::filesystem::path ExecutableFolder();

}  // namespace zelto::isf_tool
