#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

// True once the kernel lists someone blocked in flock on the file with this inode: a test that holds a lock
// knows then that a writer of the code under test waits for it.
inline bool someoneWaitsForLock(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    const std::string inodeSuffix = ":" + std::to_string(inode);
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;)
            tokens.push_back(token);
        if (tokens.size() < 3 || tokens[1] != "->" || tokens[2] != "FLOCK")
            continue;
        for (const std::string& token : tokens) {
            if (token.size() > inodeSuffix.size() && token.ends_with(inodeSuffix))
                return true;
        }
    }
    return false;
}
