/*
 * Reads one column of a row as the type the caller expects, turning a missing column, a NULL or a
 * value of the other type into InvalidData instead of an exception.
 */
#include "sql_connection.hpp"

namespace quill::server::storage {

Result<std::int64_t> number_at(const SqlRow& row, std::size_t column) {
    // The bounds test comes first, since row[column] is unchecked.
    if (column >= row.size() || !std::holds_alternative<std::int64_t>(row[column])) {
        return fail(ErrorKind::InvalidData, "the database answered a column " + std::to_string(column) + " that is no whole number");
    }
    return std::get<std::int64_t>(row[column]);
}

Result<std::string> text_at(const SqlRow& row, std::size_t column) {
    if (column >= row.size() || !std::holds_alternative<std::string>(row[column])) {
        return fail(ErrorKind::InvalidData, "the database answered a column " + std::to_string(column) + " that is no text");
    }
    return std::get<std::string>(row[column]);
}

}  // namespace quill::server::storage
