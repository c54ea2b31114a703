/*
 * Opens folders element by element below a root and keeps the last chain open, so the next path
 * reopens only what differs. With a/b/c open, asking for a/d keeps a, closes b and c, and opens d.
 */
#include "rest/folder_chain.hpp"

#include "common/utf8_path.hpp"

namespace quill::rest {

FolderChain::FolderChain(const platform::Folder& root, std::filesystem::path root_path)
    : root_(root), root_path_(std::move(root_path)) {}

void FolderChain::keep(std::size_t depth) {
    names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(depth), names_.end());
    folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(depth), folders_.end());
}

Result<const platform::Folder*> FolderChain::open(const std::filesystem::path& relative, Missing missing) {
    std::size_t depth = 0;
    std::filesystem::path reached = root_path_;
    for (const auto& element : relative) {
        if (element.empty()) continue;  // a trailing separator
        reached /= element;
        if (depth < names_.size() && names_[depth] == element) {
            ++depth;
            continue;
        }
        // Everything below the first difference belongs to another path.
        keep(depth);
        // A reference into the vector, used only before the push_back below, which may move the
        // elements.
        const platform::Folder& above = depth == 0 ? root_ : folders_.back();
        auto next = missing == Missing::Make ? above.make_folder(element) : above.open_folder(element);
        if (!next) return fail(next.error().kind, utf8_of(reached) + ": " + next.error().message);
        names_.push_back(element);
        folders_.push_back(std::move(*next));
        ++depth;
    }
    keep(depth);
    // The pointer is good only until the next open or release, which may close or move the folder.
    return depth == 0 ? &root_ : &folders_.back();
}

}  // namespace quill::rest
