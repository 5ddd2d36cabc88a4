#pragma once
// The RAM panel's spreadsheet export: a workbook of one sheet "USER Data"
// holding addresses 0 to 511 at row a div 16 + 3: the byte as a number in
// column a mod 16 + 3 and its hexadecimal text ("5Ah") 17 columns further
// right, or "-" in both where the address does not exist (mask 0). Rows and
// columns are counted from 1, as the sheet shows them.
#include <array>
#include <cstdint>
#include <string>

namespace qm::bench {

inline constexpr char kRamSheetName[] = "USER Data";
inline constexpr char kRamWorkbookName[] = "QmRAM.xlsx";
constexpr int kRamWorkbookAddresses = 512;

// False, with the reason naming the file, when it cannot be written; the
// file is then left as it was. Only a regular file or a new name is written.
bool WriteRamWorkbook(const std::string& path, const std::array<std::uint8_t, 1024>& image,
                      const std::array<std::uint8_t, 1024>& mask, std::string* error = nullptr);

} // namespace qm::bench
