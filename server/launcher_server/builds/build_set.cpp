/*
 * Publishes a catalogue through a shared pointer that readers copy and reload replaces. An older
 * catalogue lives until its last holder lets go.
 */
#include "build_set.hpp"

namespace quill::server {

std::expected<std::unique_ptr<BuildSet>, std::string> BuildSet::load(std::filesystem::path data_dir) {
    auto catalogue = load_catalogue(data_dir);
    if (!catalogue) return std::unexpected(catalogue.error());
    return std::make_unique<BuildSet>(std::move(data_dir), std::make_shared<const Catalogue>(std::move(*catalogue)));
}

std::shared_ptr<const Catalogue> BuildSet::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::expected<std::size_t, std::string> BuildSet::reload() {
    // Held through the reading too, so a slow reload cannot overwrite the result of a later one.
    std::lock_guard one_at_a_time(reloading_);
    auto next = load_catalogue(data_dir_);
    if (!next) return std::unexpected(next.error());
    const auto count = next->outputs.size();
    auto shared = std::make_shared<const Catalogue>(std::move(*next));
    // Taken only for the switch, so current() does not wait while files are digested.
    std::lock_guard lock(mutex_);
    current_ = std::move(shared);
    return count;
}

}  // namespace quill::server
