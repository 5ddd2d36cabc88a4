#pragma once
// The grid page's export: a tab-separated text file (".xls") of every sample
// value, twenty to a numbered line, followed by the seven ENOB figures.
#include "viewer/link/link_sink.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace qm::viewer {

std::string FormatGridExport(std::span<const std::int32_t> values, const EnobFigures& figures);
// Creates or truncates the file; false when it cannot be written.
bool WriteGridExport(const std::filesystem::path& path, std::span<const std::int32_t> values,
                     const EnobFigures& figures);

} // namespace qm::viewer
