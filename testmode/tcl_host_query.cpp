/*
 * Runs host programs from argument lists and picks answers out of their captured output. The three
 * functions that start a program go through Run, which caps how much output is taken; finding the
 * address is kept apart and works on text alone.
 */
#include "testmode/tcl_host_query.h"

#include <cstdio>

#include "platform/process_run.h"

namespace {

constexpr size_t kOutputLimit = 64 * 1024;

int Run(const std::vector<std::string>& argv, std::string* output) {
    std::vector<const char*> args;
    // The pointers borrow argv's strings, so argv must stay unchanged until the program has run;
    // the closing null ends the list.
    for (const std::string& arg : argv) args.push_back(arg.c_str());
    args.push_back(nullptr);
    return PlatformRunProgramOutput(args.data(), output, kOutputLimit);
}

}  // namespace

bool TclProgramSucceeds(const std::vector<std::string>& argv) {
    std::string output;
    return !argv.empty() && Run(argv, &output) == 0;
}

bool TclProgramOutputHas(const std::vector<std::string>& argv, const char* pattern) {
    std::string output;
    if (argv.empty() || Run(argv, &output) != 0) return false;
    return output.find(pattern) != std::string::npos;
}

bool TclParseHardwareAddress(const std::string& ifconfigText, std::string* address) {
    size_t start = 0;
    while (start < ifconfigText.size()) {
        size_t end = ifconfigText.find('\n', start);
        if (end == std::string::npos) end = ifconfigText.size();
        const std::string line = ifconfigText.substr(start, end - start);
        // After a last line without a newline this lands past the end, which stops the loop.
        start = end + 1;
        if (line.find("HWaddr") == std::string::npos) continue;
        // awk's fields: runs of blanks and tabs separate them.
        std::vector<std::string> fields;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            const size_t first = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            if (i > first) fields.push_back(line.substr(first, i - first));
        }
        // In "eth0 Link encap:Ethernet HWaddr X" the X is field index 4. A shorter first match
        // ends the search; later lines are not tried.
        if (fields.size() < 5) return false;
        *address = fields[4];
        return true;
    }
    return false;
}

void TclReadHardwareAddress(const char* interfaceName, char* text) {
    std::string output;
    // Only a negative result writes the zeros; output that came with a non-zero exit status is
    // still parsed.
    if (Run({"ifconfig", interfaceName}, &output) < 0) {
        std::snprintf(text, 64, "%s", "00:00:00:00:00:00");
        return;
    }
    std::string address;
    if (TclParseHardwareAddress(output, &address)) std::snprintf(text, 64, "%s", address.c_str());
}
