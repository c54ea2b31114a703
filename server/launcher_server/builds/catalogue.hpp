#pragma once
// The builds the server offers, read from the data folder: one description per build in
// DATA_DIR/builds/ID.json (every member of an `Output` but `files`) and the build's files in
// DATA_DIR/output/ID/. The file list (size and MD5 of every regular file) is computed here, so an
// operator never writes digests by hand. This is the one place a catalogue is made: at start, on
// SIGHUP and on `launcher-server builds reload` (build_set.hpp).

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "build_folder.hpp"
#include "catalogue/records.hpp"

namespace quill::server {

struct Catalogue {
    std::vector<catalogue::Output> outputs;  // ordered by id
    std::vector<std::string> documents;      // each output's JSON text, as served
    std::vector<BuildFolder> folders;        // each output's folder, opened when it was digested
};

// Fails with a text naming the file and the problem when a description or a build folder is not
// usable. A data folder without builds/ offers no builds.
std::expected<Catalogue, std::string> load_catalogue(const std::filesystem::path& data_dir);

}  // namespace quill::server
