// JUnit XML as CI systems read it: one <testsuite> per group, one <testcase> per test; a
// failure is a <failure>, a warning passes with the text in <system-out>.
#include <fstream>
#include <utility>

#include "tools/ffgl_validate/reports.h"

namespace ffgl_validate {
namespace {

// Escapes the five XML special characters and replaces each control byte below 0x20 except tab, LF
// and CR with '?'. Bytes 0x80 and above pass through unchanged, which keeps UTF-8 text intact.
std::string Escape(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default:
                // XML 1.0 allows no control characters but tab and the line breaks.
                if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    escaped += '?';
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

// Seconds with three decimals: 1.23456 gives "1.235".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The message, then every distinct offending call with what was wrong with it.
std::string Detail(const TestResult& test) {
    std::string detail = test.message;
    // The single call is listed only when there is no list of calls.
    if (test.calls.empty() && !test.call.empty()) detail += "\nat: " + test.call;
    for (const OffendingCall& call : test.calls) detail += "\nat: " + call.call + ": " + call.message;
    // callCount can exceed the listed calls: 12 offending calls with 5 listed add "(and 7 more
    // offending calls)".
    const int unlisted = test.callCount - static_cast<int>(test.calls.size());
    if (unlisted > 0) detail += "\n(and " + std::to_string(unlisted) + " more offending calls)";
    if (test.step >= 0) detail += "\nstep " + std::to_string(test.step) + ": " + test.stepText;
    if (!test.replay.empty()) detail += "\nreplay: " + test.replay;
    return detail;
}

}  // namespace

bool WriteJunit(const std::string& path, const RunReport& report) {
    std::ofstream file(path, std::ios::binary);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Every test counts once in the total, as passed, warned or failed.
    file << "<testsuites name=\"ffgl_validate\" tests=\""
         << report.summary.passed + report.summary.warned + report.summary.failed << "\" failures=\""
         << report.summary.failed << "\" time=\"" << Number(report.summary.seconds) << "\">\n";
    // The plugin's name, or "plugin" when the report holds none, is used only in the error message
    // below.
    const std::string plugin = report.plugin.value("name", std::string("plugin"));
    for (const GroupResult& group : report.groups) {
        int failures = 0;
        // Warnings count as passes in JUnit, so only kFail adds to failures.
        for (const TestResult& test : group.tests) failures += test.status == Status::kFail ? 1 : 0;
        file << "  <testsuite name=\"" << Escape(group.name) << "\" tests=\"" << group.tests.size()
             << "\" failures=\"" << failures << "\" errors=\"0\" skipped=\"0\" time=\"" << Number(group.seconds)
             << "\">\n";
        // Where the group's time went, beside the suite's wall time.
        file << "    <properties>\n";
        const std::pair<const char*, std::string> properties[] = {
            {"start_seconds", Number(group.startSeconds)},
            {"test_seconds", Number(group.TestSeconds())},
            {"cpu_seconds", Number(group.CpuSeconds())},
            {"children", std::to_string(group.children)}};
        for (const auto& [name, value] : properties) {
            file << "      <property name=\"" << name << "\" value=\"" << value << "\"/>\n";
        }
        file << "    </properties>\n";
        for (const TestResult& test : group.tests) {
            file << "    <testcase classname=\"" << Escape("ffgl_validate." + group.name) << "\" name=\""
                 << Escape(test.name) << "\" time=\"" << Number(test.seconds) << "\"";
            // A pass with no message becomes a self-closing testcase; a pass with a message still
            // gets system-out.
            if (test.status == Status::kPass && test.message.empty()) {
                file << "/>\n";
                continue;
            }
            file << ">\n";
            if (test.status == Status::kFail) {
                file << "      <failure message=\"" << Escape(test.message) << "\">" << Escape(Detail(test))
                     << "</failure>\n";
            } else {
                // Every status other than fail goes to system-out, with the warning prefix only
                // for kWarn.
                file << "      <system-out>" << (test.status == Status::kWarn ? "warning: " : "")
                     << Escape(Detail(test)) << "</system-out>\n";
            }
            file << "    </testcase>\n";
        }
        file << "  </testsuite>\n";
    }
    file << "</testsuites>\n";
    // Checked once at the end, so failing to open the file and failing any write both return
    // false.
    if (!file) {
        std::fprintf(stderr, "ffgl_validate: cannot write the JUnit report '%s' (plugin %s)\n", path.c_str(),
                     plugin.c_str());
        return false;
    }
    return true;
}

}  // namespace ffgl_validate
