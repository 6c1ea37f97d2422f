#pragma once
// The fixture tables beside the recorded streams: tab-separated text whose first
// line names the columns.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zun_test
{

// The rows of the table at path. Each further line that is not empty goes to
// parse (line, row), which fills the row from the line's fields and returns
// whether to keep it.
template <typename Row, typename Parse>
std::vector<Row> loadFixtureTable (const std::string& path, Parse parse)
{
    std::ifstream in (path);
    std::vector<Row> rows;
    std::string line;
    std::getline (in, line); // column names
    while (std::getline (in, line))
    {
        if (line.empty())
            continue;
        std::istringstream fields (line);
        Row row;
        if (parse (fields, row))
            rows.push_back (row);
    }
    return rows;
}

} // namespace zun_test
