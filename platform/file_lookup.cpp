/*
 * Resolves a relative name under a folder without regard to case. The name is split into
 * components, and a depth-first search tries, at each level, every directory entry that matches
 * the component. It descends only into folders and backtracks when a branch leads nowhere. The
 * last component is checked by rules that depend on whether a file or any entry is wanted. Because
 * every branch is tried, "a/B" is still found through "A" when "a" exists but holds no matching
 * "B".
 */
#include "platform/file_lookup.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace qm::platform {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> splitComponents(std::string_view name)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            // Empty components from doubled or leading separators are dropped, and so is ".";
            // "INCLUDE\\.\\x.def" and "/INCLUDE//x.def" both give two parts. ".." is kept.
            if (!current.empty() && current != ".")
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty() && current != ".")
        parts.push_back(current);
    return parts;
}

char asciiLower(char c)
{
    // Only ASCII letters fold, so the other bytes of a UTF-8 name must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

enum class Want { File, Entry };

bool acceptsLast(const fs::path& path, Want want)
{
    std::error_code ec;
    if (want == Want::File)
        return fs::exists(path, ec) && !fs::is_directory(path, ec);
    // symlink_status does not follow the link, so a link whose target is missing still counts.
    return fs::exists(fs::symlink_status(path, ec));
}

// Names in `dir` that match `component`: the exact one first, then the rest
// in byte order, so that the result does not depend on directory order.
std::vector<std::string> candidates(const fs::path& dir, const std::string& component)
{
    std::vector<std::string> found;
    bool exact = false;
    std::error_code ec;
    // A folder that cannot be listed ends the loop on the error code, giving no candidates instead
    // of an exception.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry == component)
            exact = true;
        else if (equalIgnoringCase(entry, component))
            found.push_back(entry);
    }
    std::sort(found.begin(), found.end());
    // For example, component "inc" with entries "Inc", "inc" and "INC" gives {"inc", "INC",
    // "Inc"}, because 'N' sorts before 'n'.
    if (exact)
        found.insert(found.begin(), component);
    else if (component == "..")
        found.insert(found.begin(), component); // not listed by directory_iterator
    return found;
}

std::optional<fs::path> search(const fs::path& dir, const std::vector<std::string>& parts, std::size_t index, Want want)
{
    const bool last = index + 1 == parts.size();
    for (const auto& name : candidates(dir, parts[index])) {
        const fs::path path = dir / name;
        if (last) {
            if (acceptsLast(path, want))
                return path;
            continue;
        }
        std::error_code ec;
        // A matching non-folder cannot hold further components, so the search moves on to the next
        // candidate.
        if (!fs::is_directory(path, ec))
            continue;
        if (auto found = search(path, parts, index + 1, want))
            return found;
    }
    return std::nullopt;
}

std::optional<fs::path> find(const fs::path& folder, std::string_view name, Want want)
{
    const auto parts = splitComponents(name);
    std::error_code ec;
    // For example, a name of "/" or "." splits into nothing and gives no result.
    if (parts.empty() || !fs::is_directory(folder, ec))
        return std::nullopt;
    return search(folder, parts, 0, want);
}

} // namespace

std::optional<fs::path> findFileIgnoringCase(const fs::path& folder, std::string_view name)
{
    return find(folder, name, Want::File);
}

std::optional<fs::path> findEntryIgnoringCase(const fs::path& folder, std::string_view name)
{
    return find(folder, name, Want::Entry);
}

} // namespace qm::platform
