#include "bench/files/ram_workbook.h"

#include "platform/text_file.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <type_traits>

#include <dlfcn.h>

namespace qm::bench {

namespace {

// The spreadsheet library, loaded when the first workbook is written: with
// the zip and crypto libraries it needs it would add milliseconds to every
// start of the program, for an export that most sessions never use.
struct SpreadsheetLibrary {
    decltype(&::workbook_new) workbook_new = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
    std::string problem; // why it could not be loaded

    SpreadsheetLibrary()
    {
        void* library = ::dlopen(QM_XLSXWRITER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = ::dlerror();
            problem = std::string("the spreadsheet library cannot be loaded: ") + (why ? why : QM_XLSXWRITER_LIBRARY);
            return;
        }
        const auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (function == nullptr && problem.empty())
                problem = std::string("the spreadsheet library lacks ") + name;
        };
        find(workbook_new, "workbook_new");
        find(workbook_add_worksheet, "workbook_add_worksheet");
        find(worksheet_write_string, "worksheet_write_string");
        find(worksheet_write_number, "worksheet_write_number");
        find(workbook_close, "workbook_close");
        find(lxw_strerror, "lxw_strerror");
    }

    // Loaded once, by the first caller.
    static const SpreadsheetLibrary& Get()
    {
        static const SpreadsheetLibrary library;
        return library;
    }
};

// The library opens the file it writes by name and leaves a cut file behind
// when the disk fills, so it writes a temporary that only replaces the
// user's file once it is whole.
bool WriteWorkbookFile(const SpreadsheetLibrary& lib, const std::filesystem::path& path,
                       const std::array<std::uint8_t, 1024>& image, const std::array<std::uint8_t, 1024>& mask,
                       std::string& why)
{
    lxw_workbook* workbook = lib.workbook_new(path.c_str());
    if (workbook == nullptr) {
        why = "the workbook cannot be created";
        return false;
    }
    lxw_worksheet* sheet = lib.workbook_add_worksheet(workbook, kRamSheetName);
    lxw_error status = sheet == nullptr ? LXW_ERROR_MEMORY_MALLOC_FAILED : LXW_NO_ERROR;
    for (int a = 0; a < kRamWorkbookAddresses && status == LXW_NO_ERROR; ++a) {
        // 1-based sheet rows and columns; the library counts from 0.
        const auto row = static_cast<lxw_row_t>(a / 16 + 3 - 1);
        const auto col = static_cast<lxw_col_t>(a % 16 + 3 - 1);
        const auto i = static_cast<std::size_t>(a);
        if (mask[i] == 0) {
            status = lib.worksheet_write_string(sheet, row, col, "-", nullptr);
            if (status == LXW_NO_ERROR)
                status = lib.worksheet_write_string(sheet, row, col + 17, "-", nullptr);
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02Xh", image[i]);
        status = lib.worksheet_write_number(sheet, row, col, image[i], nullptr);
        if (status == LXW_NO_ERROR)
            status = lib.worksheet_write_string(sheet, row, col + 17, hex, nullptr);
    }
    const lxw_error closed = lib.workbook_close(workbook);
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR)
        why = lib.lxw_strerror(status);
    return status == LXW_NO_ERROR;
}

} // namespace

bool WriteRamWorkbook(const std::string& path, const std::array<std::uint8_t, 1024>& image,
                      const std::array<std::uint8_t, 1024>& mask, std::string* error)
{
    const SpreadsheetLibrary& lib = SpreadsheetLibrary::Get();
    if (!lib.problem.empty()) {
        if (error)
            *error = lib.problem;
        return false;
    }
    return platform::writeFileAtomicallyBy(
        path, [&](const std::filesystem::path& temporary, std::string& why) {
            return WriteWorkbookFile(lib, temporary, image, mask, why);
        },
        error);
}

} // namespace qm::bench
