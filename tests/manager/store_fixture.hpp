/*
 * Gives each test a temporary folder named after its suite and test, and builds stores, keys and
 * sealed files inside it. SetUp writes the machine value file, from which key_source() and the
 * fixed constant make the same key each time, so plaintext() and seal_as_file() can open and write
 * what the store under test uses.
 */
#pragma once
// A persistent store of the test's own: a fresh folder, a machine value file and a store constant.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "manager/persistent_store.hpp"
#include "manager/test_machine_value.hpp"
#include "support/temp_folder.hpp"

namespace quill::test {

// Copies the text byte by byte; a shorter text leaves zeros at the end and a longer one is cut.
inline manager::StoreConstant constant_of(std::string_view text) {
    manager::StoreConstant constant{};
    for (std::size_t i = 0; i < constant.size() && i < text.size(); ++i) constant[i] = static_cast<std::uint8_t>(text[i]);
    return constant;
}

inline void write_text(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = unique_temp_path(std::string("store-") + info->test_suite_name() + "-" + info->name());
        // Clears what an interrupted earlier run may have left. The store's own folder is not
        // created, so tests can watch the first set do it.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        write_text(machine_file(), "4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f70\n");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path machine_file() const { return root_ / "machine-id"; }
    std::filesystem::path folder() const { return root_ / "app"; }
    std::filesystem::path store_file() const { return folder() / manager::kStoreFileName; }

    manager::StoreKeySource key_source() const {
        return {.machine = test_machine_value(machine_file()),
                .constant = constant_of("test-store-constant-0123456789ab")};
    }
    // Each call returns a new value, so a test can change its copy freely. It points at
    // diagnostics_ and must not outlive the fixture.
    manager::PersistentStore store() {
        return {.folder = folder(), .key_source = key_source(), .diagnostics = &diagnostics_, .flush = platform::Flush::Yes};
    }
    // The plaintext the file holds now.
    std::string plaintext() const {
        auto plain = manager::open_store(read_bytes(store_file()), key_source());
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(plain) << plain.error().message;
        return plain.value_or("");
    }
    // Writes `text` as the file's plaintext, sealed under the test's key.
    void seal_as_file(std::string_view text) {
        // Bypasses set_value, so a test can store text that the store itself would never write.
        std::filesystem::create_directories(folder());
        auto sealed = manager::seal_store(text, key_source());
        ASSERT_TRUE(sealed) << sealed.error().message;
        std::ofstream out(store_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(sealed->data()), static_cast<std::streamsize>(sealed->size()));
    }

    std::filesystem::path root_;
    std::ostringstream diagnostics_;
};

}  // namespace quill::test
