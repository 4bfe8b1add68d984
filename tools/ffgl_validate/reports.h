// The console lines and the JUnit XML and JSON reports of a run. The JSON shape is documented
// in docs/validate.md.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/ffgl_validate/options.h"
#include "tools/ffgl_validate/test_result.h"

namespace ffgl_validate {

struct RunReport {
    const Options* options = nullptr;
    nlohmann::json plugin;  // name, id, type, api, path
    std::vector<GroupResult> groups;
    RunSummary summary;
};

void PrintTestLine(std::FILE* out, const TestResult& result);
void PrintGroupTime(std::FILE* out, const GroupResult& group);
void PrintSummary(std::FILE* out, const RunSummary& summary);

// Both answer false (after a one-line message on stderr) when the file cannot be written.
bool WriteJunit(const std::string& path, const RunReport& report);
bool WriteJson(const std::string& path, const RunReport& report);

nlohmann::json ReportJson(const RunReport& report);

}  // namespace ffgl_validate
