#include "fuzzSupport.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "usi/options.hpp"
#include "usi/startup.hpp"

namespace fuzz {

void startEngineOnce() {
    static const bool started = [] {
        startEngine();
        // One thread keeps each run cheap; the thread pool has tests of its own.
        std::istringstream threads("name Threads value 1");
        setOption(threads);
        return true;
    }();
    (void)started;
}

const std::string& scratchDir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/quellbrim-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) fail("cannot make a scratch directory", __FILE__, __LINE__);
        return templ;
    }();
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) fail("cannot write a scratch file", __FILE__, __LINE__);
}

}  // namespace fuzz
