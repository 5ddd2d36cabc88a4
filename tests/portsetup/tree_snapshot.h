/*
 * Captures a folder tree as a sorted map from relative path to exact file bytes, with each folder
 * given a fixed marker, so two snapshots compare with ==. writeFile builds the input trees.
 */
#pragma once
// Everything under a folder (relative path -> file text, or "<folder>"), to
// compare a tree before and after an operation.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace corvanta::test {

using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot snapshotTree(const std::filesystem::path& root)
{
    TreeSnapshot tree;
    std::error_code ec;
    // A missing root gives an empty map instead of an iterator error.
    if (!std::filesystem::exists(root, ec))
        return tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[relative] = "<folder>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[relative] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return tree;
}

inline void writeFile(const std::filesystem::path& file, const std::string& text)
{
    // Creating the parent folders first lets tests write nested paths in one call.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace corvanta::test
