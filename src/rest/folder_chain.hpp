#pragma once
// The folders along paths below one open root, each opened relative to the one above it and never
// through a link, so that a folder swapped for a link after a walk saw it leads nowhere.

#include <filesystem>
#include <vector>

#include "common/error.hpp"
#include "platform/folder.hpp"

namespace quill::rest {

class FolderChain {
public:
    enum class Missing { Fail, Make };

    // `root_path` only names the root in error texts.
    FolderChain(const platform::Folder& root, std::filesystem::path root_path);

    // The folder at `relative` below the root (the root itself when empty), its missing folders
    // made when `missing` says so. The chain last opened stays open, so the entries of one folder,
    // which walks and catalogues name together, open it once. Fails with the first element that
    // cannot be opened, its path in the message ("PATH: a link, never followed" for a link).
    Result<const platform::Folder*> open(const std::filesystem::path& relative, Missing missing = Missing::Fail);

    // `relative` below the root as a path to show.
    std::filesystem::path path_of(const std::filesystem::path& relative) const { return root_path_ / relative; }

    // Lets go of every folder but the root (a folder held open cannot be removed everywhere).
    void release() {
        names_.clear();
        folders_.clear();
    }

private:
    void keep(std::size_t depth);  // closes the folders below `depth`

    const platform::Folder& root_;
    std::filesystem::path root_path_;
    std::vector<std::filesystem::path> names_;  // the elements of the open chain
    std::vector<platform::Folder> folders_;     // one per element
};

}  // namespace quill::rest
