#pragma once
// PublicFunction: how the runner components find their collaborators, by a path below their
// own object or a number of levels up. A lookup that finds nothing writes one debug line naming
// the calling source file, the object and the data passed.

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/scene_object.h"
#include "engine/log/log.h"

// The calling source file, taken where a default argument is evaluated (clang 14's library
// has no std::source_location).
struct CallerSite {
    const char* file;
    static CallerSite current(const char* file = __builtin_FILE()) { return {file}; }
    const char* file_name() const { return file; }
};

class PublicFunction {
public:
    // "/" and the names from the root down to `obj`, joined by "/".
    static std::string GetHierarchy(const engine::SceneObject* obj) {
        std::string path;
        for (const engine::SceneObject* o = obj; o; o = o->Parent()) path = "/" + o->Name() + path;
        return path;
    }

    template <typename T>
    static T* GetComponentByLocalPath(engine::SceneObject* go, std::string_view localPath,
                                      CallerSite where = CallerSite::current()) {
        engine::SceneObject* target = engine::SceneObject::Find(GetHierarchy(go) + "/" + std::string(localPath));
        if (!target) {
            WrongCall(where, go, std::string(localPath));
            return nullptr;
        }
        return target->GetComponent<T>();
    }

    // T on the object `father` levels up. Throws std::out_of_range when there are not that
    // many levels: callers pass depths that exist.
    template <typename T>
    static T* GetComponentByInt(engine::SceneObject* go, int father, CallerSite where = CallerSite::current()) {
        if (father <= 0) {
            WrongCall(where, go, std::to_string(father));
            return nullptr;
        }
        return Up(go, father)->GetComponent<T>();
    }

    template <typename T>
    static T* GetComponentByInt(engine::SceneObject* go, int father, std::string_view path,
                                CallerSite where = CallerSite::current()) {
        engine::SceneObject* base = father > 0 ? Up(go, father) : go;
        return GetComponentByLocalPath<T>(base, path, where);
    }

    static void WrongCall(const CallerSite& where, const engine::SceneObject* go, const std::string& data) {
        std::string file = where.file_name();
        if (const auto slash = file.find_last_of('/'); slash != std::string::npos) file.erase(0, slash + 1);
        const std::string object = go ? go->Name() + " (SceneObject)" : "null";
        engine::Log::Info("错误调用类名称:" + file + "传入参数" + object + "传入数据" + data);
    }

private:
    static engine::SceneObject* Up(engine::SceneObject* go, int levels) {
        engine::SceneObject* o = go;
        for (int i = 0; i < levels; ++i) {
            o = o ? o->Parent() : nullptr;
            if (!o)
                throw std::out_of_range("GetComponentByInt: " + std::to_string(levels) + " levels up from " +
                                        (go ? go->Name() : std::string("null")) + " is past the root");
        }
        return o;
    }
};
