/*
 * Builds the Settings in layers: the caller's defaults, then a TOML file, then the command line,
 * each laid over the one before. File keys and options go through the same table, setters(), so a
 * value meets the same parsing and range check wherever it comes from. read_settings() goes over
 * the arguments twice, first to find the file and then to apply the options. Options for tests are
 * kept out of the table, which is why a file cannot set them. Values left unset get their fallback
 * only when iterations() or grace() is called.
 */
#include "settings.hpp"

#include <toml++/toml.h>

#include <functional>
#include <map>

#include "option_number.hpp"

namespace quill::server {
namespace {

// One setting: its name in the file (the option is "--" + the name with "-" for "_"), and how its
// text or number is taken.
struct Setter {
    // Takes text for numbers too. Its error does not name the setting, so the caller puts the
    // option or the file and key in front.
    std::function<Result<void>(Settings&, const std::string&)> from_text;
    bool is_list = false;  // proxy_from: a list in the file, one address per option
};

Result<std::int64_t> number_in(const std::string& text, std::int64_t min, std::int64_t max) {
    const auto value = parse_number(text, min, max);
    if (!value) {
        // Worded to follow a prefix: port 70000 gives "--port: a whole number from 0 to 65535, not
        // 70000".
        return fail(ErrorKind::InvalidInput, "a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not " + text);
    }
    return *value;
}

// Built on the first call and shared afterwards. std::less<> allows a lookup by the TOML key's
// string view without making a std::string. A new entry here is at once both a file key and an
// option.
const std::map<std::string, Setter, std::less<>>& setters() {
    using S = Settings;
    const auto number = [](auto apply, std::int64_t min, std::int64_t max) {
        // Captures by copy, because the setter outlives this call's parameters. The range is
        // checked before apply() narrows the number: without it, port 70000 would be stored in 16
        // bits as 4464.
        return [=](S& s, const std::string& text) -> Result<void> {
            auto value = number_in(text, min, max);
            if (!value) return std::unexpected(value.error());
            apply(s, *value);
            return {};
        };
    };
    static const std::map<std::string, Setter, std::less<>> all{
        {"listen", {[](S& s, const std::string& t) -> Result<void> { s.listen = t; return {}; }}},
        {"port", {number([](S& s, std::int64_t v) { s.port = static_cast<std::uint16_t>(v); }, 0, 65535)}},
        {"key", {[](S& s, const std::string& t) -> Result<void> { s.key = t; return {}; }}},
        {"data", {[](S& s, const std::string& t) -> Result<void> { s.data = t; return {}; }}},
        {"state", {[](S& s, const std::string& t) -> Result<void> { s.state = t; return {}; }}},
        {"database", {[](S& s, const std::string& t) -> Result<void> { s.database = t; return {}; }}},
        {"database_password_file", {[](S& s, const std::string& t) -> Result<void> { s.database_password_file = t; return {}; }}},
        {"database_connections", {number([](S& s, std::int64_t v) { s.database_connections = static_cast<std::size_t>(v); }, 1, 1000)}},
        {"database_timeout_ms", {number([](S& s, std::int64_t v) { s.database_timeout = std::chrono::milliseconds(v); }, 100, 600000)}},
        {"launcher_image", {[](S& s, const std::string& t) -> Result<void> { s.launcher_image = t; return {}; }}},
        {"password_iterations",
         {number([](S& s, std::int64_t v) { s.password_iterations = static_cast<std::uint32_t>(v); }, 1000, 100000000)}},
        {"max_failed_sign_ins", {number([](S& s, std::int64_t v) { s.sign_in_limit.limit = static_cast<std::size_t>(v); }, 1, 1000000)}},
        {"failed_sign_in_window",
         {number([](S& s, std::int64_t v) { s.sign_in_limit.window = std::chrono::seconds(v); }, 1, 7 * 24 * 3600)}},
        {"max_connections", {number([](S& s, std::int64_t v) { s.max_connections = static_cast<std::size_t>(v); }, 1, 100000)}},
        {"stop_grace", {number([](S& s, std::int64_t v) { s.stop_grace = std::chrono::seconds(v); }, 0, 3600)}},
        {"health_listen", {[](S& s, const std::string& t) -> Result<void> { s.health_listen = t; return {}; }}},
        {"health_port", {number([](S& s, std::int64_t v) { s.health_port = static_cast<std::uint16_t>(v); }, 0, 65535)}},
        {"proxy_from", {[](S& s, const std::string& t) -> Result<void> { s.proxy_from.push_back(t); return {}; }, true}},
    };
    return all;
}

// The options only tests use; never in a configuration file.
Result<bool> test_option(Settings& s, std::string_view option, const std::string& value) {
    // The result has three outcomes: true when the option was taken, false when it is not a test
    // option and the caller must look it up in setters(), and an error when its value is bad.
    if (option == "--chunk-size") {
        auto n = number_in(value, 1, 16 * 1024 * 1024);
        if (!n) return fail("--chunk-size: ", n.error());
        s.behaviour.chunk_size = static_cast<std::size_t>(*n);
        return true;
    }
    if (option == "--trickle-ms") {
        auto n = number_in(value, 1, 600000);
        if (!n) return fail("--trickle-ms: ", n.error());
        s.behaviour.trickle_interval = std::chrono::milliseconds(*n);
        return true;
    }
    if (option == "--misbehave") {
        const auto fault = fault_named(value);
        if (!fault) return fail(ErrorKind::InvalidInput, "unknown misbehaviour " + value);
        s.behaviour.fault = *fault;
        return true;
    }
    return false;
}

Result<void> read_file(Settings& settings, const std::filesystem::path& file) {
    toml::table table;
    try {
        // toml++ reports a bad file by throwing; the exception is turned into a Result here, so
        // callers see one kind of failure.
        table = toml::parse_file(file.string());
    } catch (const toml::parse_error& error) {
        return fail(ErrorKind::InvalidInput, file.string() + ": " + std::string(error.description()) + " (line " +
                                                 std::to_string(error.source().begin.line) + ")");
    }
    for (const auto& [key, node] : table) {
        const auto found = setters().find(key.str());
        const std::string where = file.string() + ": " + std::string(key.str());
        // An unknown key stops the start, so a misspelt setting cannot silently leave its default
        // in force.
        if (found == setters().end()) return fail(ErrorKind::InvalidInput, where + " is not a setting");
        std::vector<std::string> texts;
        if (found->second.is_list) {
            // A single address must still be written as a list; an empty list is accepted and adds
            // nothing.
            const auto* list = node.as_array();
            if (list == nullptr) return fail(ErrorKind::InvalidInput, where + " takes a list of addresses");
            for (const auto& item : *list) {
                if (!item.is_string()) return fail(ErrorKind::InvalidInput, where + " takes a list of addresses");
                texts.push_back(std::string(*item.value<std::string>()));
            }
        } else if (node.is_string()) {
            texts.push_back(*node.value<std::string>());
        } else if (node.is_integer()) {
            // Back to text, so that port = 8443 and port = "8443" take the same path through
            // from_text and its range check.
            texts.push_back(std::to_string(*node.value<std::int64_t>()));
        } else {
            // Booleans, fractions, dates, tables and lists for a single-valued setting end here.
            return fail(ErrorKind::InvalidInput, where + " takes a string or a whole number");
        }
        for (const auto& text : texts) {
            // Settings from earlier keys are already applied when this fails, but read_settings()
            // then returns the error and drops the partly filled copy.
            if (auto r = found->second.from_text(settings, text); !r) return fail(where + ": ", r.error());
        }
    }
    return {};
}

}  // namespace

std::uint32_t Settings::iterations() const {
    // A configured count wins in either setup; the fallback depends on development().
    if (password_iterations) return *password_iterations;
    return development() ? kDevelopmentPasswordIterations : 600000;
}

std::chrono::seconds Settings::grace() const {
    // A configured 0 counts as set, so it means no waiting at all and not the fallback.
    if (stop_grace) return *stop_grace;
    return development() ? std::chrono::seconds(2) : std::chrono::seconds(30);
}

// With a null `rest`, an argument that is not a setting is an error. Otherwise such arguments are
// appended to it in their order, for the caller to interpret.
Result<Settings> read_settings(std::span<const std::string> arguments, Settings defaults, std::vector<std::string>* rest) {
    Settings settings = std::move(defaults);
    // The file first, wherever --config stands, so that every option overrides it.
    std::optional<std::filesystem::path> config;
    bool no_config = false;
    // This pass only looks for the file; when --config is given more than once, the last one
    // counts.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--no-config") no_config = true;
        if (arguments[i] == "--config") {
            if (i + 1 >= arguments.size()) return fail(ErrorKind::InvalidInput, "missing value for --config");
            config = arguments[i + 1];
        }
    }
    std::error_code ec;
    // The default file may be absent, but a file named with --config must be readable. --no-config
    // turns off only the default and does not cancel a --config.
    if (!config && !no_config && std::filesystem::exists(kDefaultConfigFile, ec)) config = std::string(kDefaultConfigFile);
    if (config) {
        if (auto r = read_file(settings, *config); !r) return std::unexpected(r.error());
        // Set only when a file was really read.
        settings.config_file = *config;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--no-config") continue;
        if (!option.starts_with("--")) {
            if (rest == nullptr) return fail(ErrorKind::InvalidInput, "unexpected argument " + option);
            rest->push_back(option);
            continue;
        }
        std::string name = option.substr(2);
        // "--stop-grace" becomes "stop_grace", the name the table uses.
        std::ranges::replace(name, '-', '_');
        const auto found = setters().find(name);
        // The four names spelled out here have no entry in setters(); each must be dealt with
        // before `found` is used below.
        const bool known = found != setters().end() || option == "--config" || option == "--chunk-size" || option == "--trickle-ms" ||
                           option == "--misbehave";
        if (!known) {
            if (rest == nullptr) return fail(ErrorKind::InvalidInput, "unknown option " + option);
            // Only the option itself is passed on. Whether it takes a value is not known here, so
            // in "--name x" the "x" comes round next and follows it into `rest`.
            rest->push_back(option);
            continue;
        }
        if (i + 1 >= arguments.size()) return fail(ErrorKind::InvalidInput, "missing value for " + option);
        // Moves past the value, so it is not read as an argument of its own, even when it begins
        // with "--".
        const std::string& value = arguments[++i];
        // The first pass has already read the file; here only its value had to be skipped.
        if (option == "--config") continue;
        auto tested = test_option(settings, option, value);
        if (!tested) return std::unexpected(tested.error());
        if (*tested) continue;
        // `found` is valid here, since --config and the test options have left the loop by now.
        // Options overwrite what the file set, except proxy_from, which appends: one address in
        // the file and one option give two.
        if (auto r = found->second.from_text(settings, value); !r) return fail(option + ": ", r.error());
    }
    return settings;
}

std::string_view settings_usage() {
    // Written by hand and not derived from setters(), so a new setting has to be added here as
    // well.
    return "[--config FILE | --no-config] [--listen ADDRESS] [--port N] [--key PRIVATE_KEY.pem] [--data DIR] [--state DIR]\n"
           "  [--database sqlite:PATH|postgresql://USER@HOST/NAME] [--database-password-file FILE] [--database-connections N]\n"
           "  [--database-timeout-ms N] [--launcher-image PATH] [--password-iterations N] [--max-failed-sign-ins N]\n"
           "  [--failed-sign-in-window SECONDS] [--max-connections N] [--stop-grace SECONDS] [--health-listen ADDRESS]\n"
           "  [--health-port N] [--proxy-from ADDRESS]... [--chunk-size BYTES] [--trickle-ms N] [--misbehave MODE]";
}

}  // namespace quill::server
