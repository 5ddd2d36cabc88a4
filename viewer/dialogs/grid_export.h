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
// Replaces the file only once it is wholly written; false, with the reason
// naming the file, when it cannot be.
bool WriteGridExport(const std::filesystem::path& path, std::span<const std::int32_t> values,
                     const EnobFigures& figures, std::string* reason = nullptr);

} // namespace qm::viewer
