/*
 * Reads one log file back as lines without their ends; a missing file gives none.
 */
#include "logsystem/log_fixture.h"

#include <fstream>

namespace logtest {

std::vector<std::string> LogTest::Lines(int i) const {
    std::ifstream in(LogFile(i));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace logtest
