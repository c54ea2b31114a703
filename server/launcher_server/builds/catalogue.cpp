/*
 * Builds the catalogue from the JSON descriptions in `builds` and the files under `output`.
 * load_catalogue hands each description to load_build, which decodes it, opens the build's folder
 * and has build_files list the content and digest_file measure it. Documents, outputs and folders
 * are appended together, so one index means the same build in all three lists. A fault in one
 * build fails the whole load, and the message gains the description's path on the way out.
 */
#include "catalogue.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/utf8.hpp"
#include "crypto/md5.hpp"
#include "storage/json_file.hpp"

namespace quill::server {
namespace {

namespace fs = std::filesystem;

// Every regular file below `folder`, by path inside the build. Each path element must be a plain
// name, so that the launcher can place the file below its game folder on any system.
// The size and MD5 of a file read through the build's folder handle, a block at a time.
std::expected<std::pair<std::int64_t, crypto::Md5Digest>, std::string> digest_file(const BuildFolder& handle, const std::string& inside,
                                                                                  crypto::Md5Hasher& hasher) {
    auto file = handle.open_file(inside);
    if (!file) return std::unexpected(file.error().message);
    // The caller passes one hasher for all files, so each file must begin a new digest here.
    if (!hasher.begin()) return std::unexpected(std::string("MD5 is not available"));
    // A file of 150,000 bytes arrives as blocks of 65536, 65536 and 18928 when each read is
    // filled. Short reads are fine too, since only the bytes received are hashed.
    std::vector<std::uint8_t> block(1 << 16);
    std::int64_t size = 0;
    for (;;) {
        const auto got = ::read(file->get(), block.data(), block.size());
        // A signal that arrives during the read is not a failure, and the same read is tried
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::unexpected("cannot read " + inside + ": " + std::strerror(errno));
        if (got == 0) break;
        // Counting the bytes that were hashed, rather than asking for the file's size, makes size
        // and MD5 describe the same content.
        size += got;
        hasher.update(std::span(block).first(static_cast<std::size_t>(got)));
    }
    auto digest = hasher.finish();
    if (!digest) return std::unexpected(digest.error().message);
    return std::pair{size, *digest};
}

// Works in two passes: it collects and checks the names by path, then digests the contents through
// `handle`. A bad name is therefore reported before any file is read.
std::expected<std::vector<catalogue::FileMeta>, std::string> build_files(const fs::path& folder, const BuildFolder& handle,
                                                                         const std::string& id) {
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code ec;
    // A failed step ends the loop with `ec` set, which is why `ec` is examined again after it.
    // Without that, a folder read halfway would pass as a smaller build.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;  // folders, and anything that is not a file
        // The generic form uses "/" on every system: "output/b1/libs/a.jar" below "output/b1"
        // gives "libs/a.jar".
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
    // Directory order is unspecified. Sorting by inside path keeps the file list the same from one
    // load to the next.
    std::ranges::sort(found);

    std::vector<catalogue::FileMeta> files;
    crypto::Md5Hasher hasher;
    for (const auto& [inside, path] : found) {
        auto digest = digest_file(handle, inside, hasher);
        if (!digest) return std::unexpected(path.string() + ": " + digest.error());
        // Sizes are stored as signed 32-bit numbers, so the cast below would give a wrong value
        // for a larger file. Exactly 2147483647 bytes still fits.
        if (digest->first > std::numeric_limits<std::int32_t>::max()) {
            return std::unexpected(path.string() + ": larger than 2147483647 bytes, more than a file size can say");
        }
        // For build "b1" and "libs/a.jar" the download path is "../output/b1/libs/a.jar" and the
        // name is "a.jar", so the subfolder appears only in the path.
        files.push_back(catalogue::FileMeta{
            .download_path = "../output/" + id + "/" + inside,
            .size = static_cast<std::int32_t>(digest->first),
            .md5 = digest->second,
            .name = path.filename().string(),
        });
    }
    return files;
}

std::expected<std::pair<catalogue::Output, BuildFolder>, std::string> load_build(const fs::path& description, const fs::path& data_dir) {
    auto json = read_json_file(description);
    if (!json) return std::unexpected(json.error());
    if (!json->is_object()) return std::unexpected(std::string("expected an object"));
    // Must come before the empty list is put in below, which would make every description look as
    // if it had given one.
    if (json->contains("files")) {
        return std::unexpected(std::string("`files` is computed from the build's folder and must not be given"));
    }
    (*json)["files"] = Json::array();
    auto output = decode_json<catalogue::Output>(*json);
    if (!output) return std::unexpected(output.error().text());
    const std::string stem = description.stem().string();
    // File names in one folder are unique, so this also keeps two builds from sharing an id. The
    // id becomes a path element next, and a file's stem holds no slash.
    if (output->id != stem) return std::unexpected("`id` is \"" + output->id + "\" but the file is named " + stem + ".json");
    const fs::path folder = data_dir / "output" / output->id;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::unexpected("the build's folder " + folder.string() + " does not exist");
    // Opened before digesting and then kept in the catalogue, so the files served later come from
    // the folder that was digested.
    auto handle = BuildFolder::open(folder);
    if (!handle) return std::unexpected(handle.error().message);
    auto files = build_files(folder, *handle, output->id);
    if (!files) return std::unexpected(files.error());
    output->files = std::move(*files);
    return std::pair{std::move(*output), std::move(*handle)};
}

}  // namespace

std::expected<Catalogue, std::string> load_catalogue(const fs::path& data_dir) {
    const fs::path builds = data_dir / "builds";
    std::error_code ec;
    // A data folder without `builds` is not an error and offers no builds.
    if (!fs::exists(builds, ec)) return Catalogue{};
    std::vector<fs::path> descriptions;
    for (auto it = fs::directory_iterator(builds, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Other files in the folder are passed over without a message.
        if (it->path().extension() == ".json") descriptions.push_back(it->path());
    }
    if (ec) return std::unexpected("cannot list " + builds.string() + ": " + ec.message());
    // This order is the order of the builds in the catalogue, and also decides which faulty
    // description is reported first.
    std::ranges::sort(descriptions);

    Catalogue catalogue;
    for (const auto& description : descriptions) {
        auto build = load_build(description, data_dir);
        if (!build) return std::unexpected(description.string() + ": " + build.error());
        // The text is made once per load, and before the next line moves the output away and
        // leaves nothing dependable to write out.
        catalogue.documents.push_back(catalogue::to_json(build->first).dump());
        catalogue.outputs.push_back(std::move(build->first));
        catalogue.folders.push_back(std::move(build->second));
    }
    return catalogue;
}

}  // namespace quill::server
