#pragma once
// Text for files that spreadsheets on the bench computers open in the Big5
// code page: the Chinese column titles of the CSV files are written in it.
#include <string>
#include <string_view>

namespace qm::platform {

// The UTF-8 text in Big5. ASCII passes unchanged; a character Big5 has no
// code for, and a byte that is no UTF-8, becomes '?'.
std::string Utf8ToBig5(std::string_view utf8);

} // namespace qm::platform
