// Whole files as bytes, for the Windows build's test programs and for the
// Linux tree's driver that writes the record-level jobs' transcripts.
#pragma once

#include <string>

namespace whole_files {

bool write_file(const std::string& name, const std::string& bytes);
// Nothing for a file that cannot be read.
std::string read_file(const std::string& name);

}  // namespace whole_files
