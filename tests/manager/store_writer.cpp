// A stand-in for the launcher writing its store: sets "payload" over and over, alternating
// between the two contents of crash_safety_test, until it is killed. Says "ready" on stdout once
// the first write is done.
//   store_writer FOLDER MACHINE_VALUE_FILE STORE_CONSTANT

#include <cstdio>
#include <string>

#include "manager/persistent_store.hpp"
#include "manager/test_machine_value.hpp"
#include "manager/writer_contents.hpp"

using namespace quill;

int main(int argc, char** argv) {
    if (argc != 4 || std::string_view(argv[3]).size() != 32) {
        std::fprintf(stderr, "usage: store_writer FOLDER MACHINE_VALUE_FILE STORE_CONSTANT(32)\n");
        return 2;
    }
    manager::PersistentStore store{.folder = std::filesystem::path(argv[1]), .key_source = {}, .diagnostics = nullptr,
                                   .flush = platform::Flush::Yes};
    store.key_source.machine = test::test_machine_value(argv[2]);
    for (std::size_t i = 0; i < 32; ++i) store.key_source.constant[i] = static_cast<std::uint8_t>(argv[3][i]);
    const Json contents[]{test::writer_content(0), test::writer_content(1)};
    for (unsigned i = 0;; ++i) {
        if (auto set = manager::set_value(store, "payload", contents[i % 2]); !set) {
            std::fprintf(stderr, "%s\n", set.error().message.c_str());
            return 1;
        }
        if (i == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
