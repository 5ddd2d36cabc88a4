#include "bench/files/ram_workbook.h"

#include "platform/text_file.h"

#include <xlsxwriter.h>

#include <cstdio>

namespace qm::bench {

namespace {

// The library opens the file it writes by name and leaves a cut file behind
// when the disk fills, so it writes a temporary that only replaces the
// user's file once it is whole.
bool WriteWorkbookFile(const std::filesystem::path& path, const std::array<std::uint8_t, 1024>& image,
                       const std::array<std::uint8_t, 1024>& mask, std::string& why)
{
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (workbook == nullptr) {
        why = "the workbook cannot be created";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, kRamSheetName);
    lxw_error status = sheet == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : LXW_NO_ERROR;
    for (int a = 0; a < kRamWorkbookAddresses && status == LXW_NO_ERROR; ++a) {
        // 1-based sheet rows and columns; the library counts from 0.
        const auto row = static_cast<lxw_row_t>(a / 16 + 3 - 1);
        const auto col = static_cast<lxw_col_t>(a % 16 + 3 - 1);
        const auto i = static_cast<std::size_t>(a);
        if (mask[i] == 0) {
            status = worksheet_write_string(sheet, row, col, "-", nullptr);
            if (status == LXW_NO_ERROR)
                status = worksheet_write_string(sheet, row, col + 17, "-", nullptr);
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02Xh", image[i]);
        status = worksheet_write_number(sheet, row, col, image[i], nullptr);
        if (status == LXW_NO_ERROR)
            status = worksheet_write_string(sheet, row, col + 17, hex, nullptr);
    }
    const lxw_error closed = workbook_close(workbook);
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR)
        why = lxw_strerror(status);
    return status == LXW_NO_ERROR;
}

} // namespace

bool WriteRamWorkbook(const std::string& path, const std::array<std::uint8_t, 1024>& image,
                      const std::array<std::uint8_t, 1024>& mask, std::string* error)
{
    return platform::writeFileAtomicallyBy(
        path, [&](const std::filesystem::path& temporary, std::string& why) {
            return WriteWorkbookFile(temporary, image, mask, why);
        },
        error);
}

} // namespace qm::bench
