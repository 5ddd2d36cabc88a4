#pragma once
// A per-user registry kept as a folder tree, since the system has none: each
// key is a folder (keys are "/"-separated paths below the root) and a key's
// default value is the file "@" in it, holding the value's UTF-8 text as is.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvanta {

class FolderRegistry {
public:
    explicit FolderRegistry(std::filesystem::path root);

    // ${XDG_DATA_HOME:-$HOME/.local/share}/corvanta-registry, where a relative
    // XDG_DATA_HOME counts as unset; no value when neither variable gives an
    // absolute folder.
    static std::optional<std::filesystem::path> defaultRoot();

    const std::filesystem::path& root() const { return root_; }

    // Creates the key and its parents as needed and replaces the value whole
    // (written aside, then renamed over the old one). False on any failure.
    bool setDefaultValue(const std::string& key, const std::string& value);
    std::optional<std::string> defaultValue(const std::string& key) const;
    // True when the value is gone afterwards (also when there was none).
    bool removeDefaultValue(const std::string& key);

    // The names of the key's subkeys, sorted.
    std::vector<std::string> subkeys(const std::string& key) const;

    // Removes the key when it is empty, then each parent that is left empty,
    // up to and including the root folder.
    void removeEmptyKeys(const std::string& key);

private:
    std::filesystem::path keyFolder(const std::string& key) const;

    std::filesystem::path root_;
};

} // namespace corvanta
