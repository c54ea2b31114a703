/*
 * Builds the JSON of one build from fixed values, where only the id varies: it fills the id field
 * and the folder in the file's download path.
 */
#pragma once
// One build as the server describes it, for catalogue and record tests.

#include <string>

#include "common/json.hpp"

namespace quill::test {

inline Json sample_output_json(std::string id = "main-1") {
    Json md5 = Json::array();
    // Sixteen different values that each fit a byte, from 15 (i = 0) to 255 (i = 15), so a lost or
    // swapped position shows in a comparison.
    for (int i = 0; i < 16; ++i) md5.push_back(i * 16 + 15);
    // The negative space and the Cyrillic title give different values if a reader drops the sign
    // or mangles UTF-8.
    return Json{{"id", id},
                {"build", 7},
                {"dir_name", "Main One"},
                {"main", true},
                {"title", "Главная"},
                {"description", "text"},
                {"server_status", false},
                {"files", Json::array({Json{{"download_path", "../output/" + id + "/bin/game.jar"},
                                            {"size", 1234},
                                            {"md5", md5},
                                            {"name", "game.jar"}}})},
                {"space", -5},
                {"client_servers", Json::array({Json{{"name", "A"}, {"addr", "127.0.0.1"}, {"port", 25565}, {"active", true}}})},
                {"startup_args", Json{{"jvm", Json::array({"-Xss1M"})}, {"client", Json::array()}}},
                {"java_dir", "java"},
                {"class_path", Json::array({"bin/game.jar", "libs/a.jar"})},
                {"main_class", "net.game.Main"},
                {"verify_components", Json{{"dirs", Json::array({"bin"})}, {"files", Json::array({"options.txt"})}}}};
}

}  // namespace quill::test
