#pragma once
// Paths of the source and build trees that tests use. They are compiled into one generated source
// (tests/CMakeLists.txt), so that no other test file's compile depends on where the trees lie and
// a clone in another folder compiles them from the compiler cache.

#include <filesystem>

namespace quill::test {

std::filesystem::path dev_private_key();         // the development launcher server's private key
std::filesystem::path dev_update_signing_key();  // the development update-signing private key
std::filesystem::path server_source_data();      // server/data
std::filesystem::path settings_dir();            // the build's settings folder
std::filesystem::path assembled_server_data();   // the development data assembled in the build tree
std::filesystem::path starter_program();         // quill-starter
std::filesystem::path starter_double();          // starter_double (Windows build)
std::filesystem::path ui_dist();                 // the built interface (Windows build: as Wine's Z: drive shows it)

}  // namespace quill::test
