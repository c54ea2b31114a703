#pragma once
// The development setup the server uses without options. The paths are compiled into one
// generated source (server/CMakeLists.txt), so that no other file's compile depends on where the
// trees lie.

#include <filesystem>

namespace quill::server {

std::filesystem::path default_key_path();  // the development key pair generated into the build tree
std::filesystem::path default_data_dir();  // the development data assembled in the build tree
std::filesystem::path source_data_dir();   // server/data, where add-user writes by default
std::filesystem::path default_state_dir();  // where development runs without --state keep their databases

}  // namespace quill::server
