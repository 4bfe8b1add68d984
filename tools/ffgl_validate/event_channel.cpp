/*
 * Carries events from a child process to its parent as newline-terminated JSON objects in a shared
 * file. EventWriter appends and flushes one serialised object per call, and its named methods fix
 * the keys of each event kind. EventReader reopens the file on every poll and returns only the
 * lines completed since its saved offset. ResultFromEvent reads back the keys that
 * EventWriter::Result writes, so the two must change together.
 */
#include "tools/ffgl_validate/event_channel.h"

#include <utility>

namespace ffgl_validate {

// Append mode keeps what the file already holds. A failed open, like an empty path, leaves file_
// null, and every Write then does nothing.
EventWriter::EventWriter(const std::string& path) : file_(path.empty() ? nullptr : std::fopen(path.c_str(), "ab")) {}

EventWriter::~EventWriter() {
    if (file_ != nullptr) std::fclose(file_);
}

void EventWriter::Write(const nlohmann::json& event) {
    if (file_ == nullptr) return;
    // Replace, never throw, on text from the plugin that is not UTF-8.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushing each line puts it in the file before the next plugin call, so a crash loses none of
    // it.
    std::fflush(file_);
}

void EventWriter::Begin(int index, const std::string& name) {
    Write({{"event", "begin"}, {"index", index}, {"name", name}});
}

void EventWriter::Step(int index, const std::string& what) {
    Write({{"event", "step"}, {"index", index}, {"what", what}});
}

void EventWriter::Call(const std::string& text) { Write({{"event", "call"}, {"text", text}}); }

nlohmann::json CallsJson(const TestResult& result) {
    nlohmann::json calls = nlohmann::json::array();
    for (const OffendingCall& call : result.calls) calls.push_back({{"call", call.call}, {"message", call.message}});
    return calls;
}

void EventWriter::Result(int index, const TestResult& result) {
    Write({{"event", "result"},
           {"index", index},
           {"status", StatusName(result.status)},
           {"message", result.message},
           {"call", result.call},
           {"calls", CallsJson(result)},
           {"call_count", result.callCount},
           {"seconds", result.seconds},
           {"cpu_seconds", result.cpuSeconds},
           {"step", result.step},
           {"step_text", result.stepText}});
}

void EventWriter::Fatal(const std::string& message) { Write({{"event", "fatal"}, {"message", message}}); }

void EventWriter::End() { Write({{"event", "end"}}); }

std::vector<nlohmann::json> EventReader::ReadNew() {
    std::vector<nlohmann::json> events;
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    if (file == nullptr) return events;
    // Reopening and seeking to the saved offset on each call picks up whatever the writer in the
    // other process appended since.
    std::fseek(file, offset_, SEEK_SET);
    std::string pending;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) pending.append(buffer, read);
    std::fclose(file);
    std::size_t start = 0;
    // Only text that ends in a newline is parsed. For example, pending "{...}\n{..." yields the
    // first object and moves offset_ past its newline, leaving the second for the next call.
    for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
        nlohmann::json event = nlohmann::json::parse(pending.begin() + static_cast<long>(start),
                                                     pending.begin() + static_cast<long>(end), nullptr, false);
        // Lines that fail to parse, or are not objects, are dropped but still consumed, so they
        // are never read again.
        if (!event.is_discarded() && event.is_object()) events.push_back(std::move(event));
        start = end + 1;
    }
    offset_ += static_cast<long>(start);  // a partly written last line is read again next time
    return events;
}

TestResult ResultFromEvent(const nlohmann::json& event, const std::string& group) {
    TestResult result;
    result.group = group;
    // A missing or unrecognised status counts as a failure. call_count falls back to the number of
    // calls listed, and step falls back to -1.
    const std::string status = event.value("status", "fail");
    result.status = status == "pass" ? Status::kPass : status == "warn" ? Status::kWarn : Status::kFail;
    result.message = event.value("message", "");
    result.call = event.value("call", "");
    if (const auto calls = event.find("calls"); calls != event.end() && calls->is_array()) {
        for (const nlohmann::json& call : *calls) {
            if (call.is_object()) result.calls.push_back({call.value("call", ""), call.value("message", "")});
        }
    }
    result.callCount = event.value("call_count", static_cast<int>(result.calls.size()));
    result.seconds = event.value("seconds", 0.0);
    result.cpuSeconds = event.value("cpu_seconds", 0.0);
    result.step = event.value("step", -1);
    result.stepText = event.value("step_text", "");
    return result;
}

}  // namespace ffgl_validate
