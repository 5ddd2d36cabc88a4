#pragma once
// Reads the entries of a zip archive (stored or deflated), for tests that
// check the files a program wrote, such as the parts of an .xlsx workbook.
#include <map>
#include <optional>
#include <string>

namespace qm::test {

// Every entry by name; nothing when the archive cannot be read.
std::optional<std::map<std::string, std::string>> ReadZip(const std::string& archiveBytes);

// The cells of one worksheet of a workbook, by reference ("C3"): numbers as
// written in the sheet, shared strings resolved to their text.
std::map<std::string, std::string> WorksheetCells(const std::map<std::string, std::string>& parts,
                                                  const std::string& sheetPart = "xl/worksheets/sheet1.xml");

} // namespace qm::test
