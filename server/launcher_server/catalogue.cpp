/*
 * Builds the catalogue in three layers: load_catalogue gathers the descriptions, load_build turns
 * one of them into an output, and build_files lists and digests the files behind it. Errors travel
 * back up as text, and the first one ends the whole load, so a caller gets a complete catalogue or
 * none.
 */
#include "catalogue.hpp"

#include <algorithm>
#include <limits>

#include "common/utf8.hpp"
#include "crypto/md5.hpp"
#include "json_file.hpp"
#include "platform/files.hpp"

namespace quill::server {
namespace {

namespace fs = std::filesystem;

// Every regular file below `folder`, by path inside the build. Each path element must be a plain
// name, so that the launcher can place the file below its game folder on any system.
std::expected<std::vector<catalogue::FileMeta>, std::string> build_files(const fs::path& folder, const std::string& id) {
    // The path inside the build comes first in the pair because the sort below compares it first.
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code ec;
    // An error ends the loop just as the last entry does, so `ec` has to be looked at afterwards
    // to tell a full listing from a broken one.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;  // folders, and anything that is not a file
        const std::string inside = fs::relative(it->path(), folder, ec).generic_string();
        if (ec) break;
        if (auto bad = utf8_error(inside)) return std::unexpected(it->path().string() + ": the name is not UTF-8");
        for (const auto& element : fs::path(inside)) {
            if (!catalogue::is_plain_folder_name(element.string())) {
                return std::unexpected(it->path().string() + ": \"" + element.string() + "\" is not a plain file or folder name");
            }
        }
        found.emplace_back(inside, it->path());
    }
    if (ec) return std::unexpected("cannot list " + folder.string() + ": " + ec.message());
    // Directory iteration has no fixed order; sorting gives the same file list for the same folder
    // on every load.
    std::ranges::sort(found);

    std::vector<catalogue::FileMeta> files;
    for (const auto& [inside, path] : found) {
        auto contents = platform::read_whole_file(path);
        if (!contents) return std::unexpected("cannot read " + path.string() + ": " + contents.error().message);
        // The size field is a signed 32-bit number: a file of 2147483648 bytes would come out of
        // the cast below as -2147483648.
        if (contents->size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            return std::unexpected(path.string() + ": larger than 2147483647 bytes, more than a file size can say");
        }
        auto digest = crypto::md5(*contents);
        if (!digest) return std::unexpected(digest.error().message);
        // For id "demo" and inside "bin/a.jar" the download path is "../output/demo/bin/a.jar" and
        // the name "a.jar". serve_download compares a requested name with this exact text and
        // strips the same prefix, so the two must change together.
        files.push_back(catalogue::FileMeta{
            .download_path = "../output/" + id + "/" + inside,
            .size = static_cast<std::int32_t>(contents->size()),
            .md5 = *digest,
            .name = path.filename().string(),
        });
    }
    return files;
}

std::expected<catalogue::Output, std::string> load_build(const fs::path& description, const fs::path& data_dir) {
    auto json = read_json_file(description);
    if (!json) return std::unexpected(json.error());
    if (!json->is_object()) return std::unexpected(std::string("expected an object"));
    if (json->contains("files")) {
        return std::unexpected(std::string("`files` is computed from the build's folder and must not be given"));
    }
    (*json)["files"] = Json::array();
    // Decoded with the empty `files` array put in above; the real list replaces it once the folder
    // has been read.
    auto output = decode_json<catalogue::Output>(*json);
    if (!output) return std::unexpected(output.error().text());
    const std::string stem = description.stem().string();
    // File names in one folder are distinct, so tying the id to the stem keeps two builds from
    // sharing an id, by which serve_download looks a build up.
    if (output->id != stem) return std::unexpected("`id` is \"" + output->id + "\" but the file is named " + stem + ".json");
    const fs::path folder = data_dir / "output" / output->id;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::unexpected("the build's folder " + folder.string() + " does not exist");
    auto files = build_files(folder, output->id);
    if (!files) return std::unexpected(files.error());
    output->files = std::move(*files);
    return std::move(*output);
}

}  // namespace

std::expected<Catalogue, std::string> load_catalogue(const fs::path& data_dir) {
    const fs::path builds = data_dir / "builds";
    std::error_code ec;
    if (!fs::exists(builds, ec)) return Catalogue{};
    std::vector<fs::path> descriptions;
    for (auto it = fs::directory_iterator(builds, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // The match is exact and case-sensitive: "demo.JSON" or "demo.json.bak" is passed over
        // without an error.
        if (it->path().extension() == ".json") descriptions.push_back(it->path());
    }
    if (ec) return std::unexpected("cannot list " + builds.string() + ": " + ec.message());
    std::ranges::sort(descriptions);

    Catalogue catalogue;
    for (const auto& description : descriptions) {
        auto output = load_build(description, data_dir);
        if (!output) return std::unexpected(description.string() + ": " + output.error());
        // The text must be made before the next line moves the output away. Both vectors grow
        // together, so one index means the same build in each.
        catalogue.documents.push_back(catalogue::to_json(*output).dump());
        catalogue.outputs.push_back(std::move(*output));
    }
    return catalogue;
}

}  // namespace quill::server
