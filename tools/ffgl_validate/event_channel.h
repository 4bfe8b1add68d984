// How a group's child process tells the parent what happens: one JSON object per line in a
// results file, flushed at once, so that whatever the child wrote before it crashed or hung
// is there for the parent to read.
//
//   {"event":"begin","index":2,"name":"gl-state"}     a test starts
//   {"event":"step","index":3,"what":"'Mode' set to NaN"}  the test begins a step
//   {"event":"call","text":"code 17 (process frame), ..."}  the plugin is about to be called
//   {"event":"result","index":2,"status":"fail","message":"...","call":"...",
//    "calls":[{"call":"...","message":"..."}],"call_count":1,"seconds":0.4,"cpu_seconds":0.7,
//    "step":3,"step_text":"..."}
//   {"event":"action","index":4}                       a fuzz sequence begins an action
//   {"event":"finding","kind":"state","message":"...","call":"...","action":4}  what it found
//   {"event":"plugin", ...}                            what the probe child read (identity)
//   {"event":"fatal","message":"..."}                  the child could not set up
//   {"event":"end"}                                    every test ran; the child tears down
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/ffgl_validate/test_result.h"

namespace ffgl_validate {

class EventWriter {
public:
    explicit EventWriter(const std::string& path);  // an empty path writes nothing
    ~EventWriter();
    EventWriter(const EventWriter&) = delete;
    EventWriter& operator=(const EventWriter&) = delete;

    void Write(const nlohmann::json& event);
    void Begin(int index, const std::string& name);
    void Step(int index, const std::string& what);
    void Call(const std::string& text);
    void Result(int index, const TestResult& result);
    void Fatal(const std::string& message);
    void End();

private:
    std::FILE* file_ = nullptr;
};

class EventReader {
public:
    explicit EventReader(std::string path) : path_(std::move(path)) {}
    // The complete lines written since the last call, parsed; unparsable lines are skipped.
    std::vector<nlohmann::json> ReadNew();

private:
    std::string path_;
    long offset_ = 0;
};

// The offending calls as the events and the JSON report list them: [{"call", "message"}].
nlohmann::json CallsJson(const TestResult& result);

TestResult ResultFromEvent(const nlohmann::json& event, const std::string& group);

}  // namespace ffgl_validate
