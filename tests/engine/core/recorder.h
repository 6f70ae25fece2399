/*
 * Lets a test read the order of lifecycle calls across several components from one vector.
 */
#pragma once
// A component that writes each lifecycle call as "label.Hook" into a shared trace.

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace testsupport {

class Recorder : public engine::Component {
public:
    Recorder(std::vector<std::string>* trace, std::string label) : trace_(trace), label_(std::move(label)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        // Runs after the note, so whatever the callback records follows this component's own
        // "Update" entry; an empty callback is skipped.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationQuit() override { Note("OnApplicationQuit"); }

    std::function<void()> onUpdate;

private:
    void Note(const char* hook) { trace_->push_back(label_ + "." + hook); }
    // Borrowed, not owned: it must outlive the component, up to and including its OnDestroy call.
    std::vector<std::string>* trace_;
    std::string label_;
};

}  // namespace testsupport
