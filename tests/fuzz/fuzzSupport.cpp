#include "fuzzSupport.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "usi/options.hpp"
#include "usi/startup.hpp"

namespace fuzz {

void startEngineOnce() {
    static const bool started = [] {
        startEngine();
        // The threads go before the exit-time leak check looks at what they hold.
        std::atexit(stopEngine);
        // One thread keeps each run cheap; the thread pool has tests of its own.
        std::istringstream threads("name Threads value 1");
        setOption(threads);
        return true;
    }();
    (void)started;
}

namespace {

// Never destroyed, so the exit handler that removes the directory can still read it.
const std::string* scratch = nullptr;

void removeScratch() { std::filesystem::remove_all(*scratch); }

}  // namespace

const std::string& scratchDir() {
    if (scratch == nullptr) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/quellbrim-fuzz-XXXXXX";
        if (!mkdtemp(templ.data())) fail("cannot make a scratch directory", __FILE__, __LINE__);
        scratch = new std::string(templ);
        std::atexit(removeScratch);
    }
    return *scratch;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) fail("cannot write a scratch file", __FILE__, __LINE__);
}

}  // namespace fuzz
