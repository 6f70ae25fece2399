#pragma once
// UI3DModel: shows a 3D model in the raw image on its object: a camera from the shared pool
// "CameraTo2D" renders the model (a child of the camera) into a texture the size of the
// image. Scripts pick the model by bundle and asset name (SetModel); with IsCanDray a drag on
// the image spins it, a degree per pixel. Disabling it gives everything back; the next enable
// loads the model again.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/vector.h"
#include "engine/ui/event_handlers.h"

namespace engine {
class Camera;
class ObjectPool;
class RawImage;
class RectTransform;
class RenderTexture;
class SceneObject;
class Transform;
}  // namespace engine

class UI3DModel : public engine::Component, public engine::IDragHandler {
public:
    // Loads a model copy: (bundle, asset, done). The resource facade's by default.
    using Loader =
        std::function<void(const std::string&, const std::string&, std::function<void(engine::SceneObject*)>)>;
    static void SetLoader(Loader loader);
    static constexpr const char* kPoolName = "CameraTo2D";
    static constexpr const char* kCameraName = "Camera2D";

    std::string ModelABName;
    engine::Vector3 ModelPos{0, 0, 20};
    engine::Vector3 ModelRotation{};
    bool IsCanDray = false;
    bool IsInitAnim = false;
    bool IsUIEffect = false;
    float CameraSize = 20;
    engine::Ref<engine::Transform> modelTran;
    engine::Ref<engine::Camera> rtCamera;
    std::shared_ptr<engine::RenderTexture> renderTexture;
    engine::Ref<engine::RawImage> rawImage;

    const std::string& ModelName() const { return modelname_; }
    void SetModelName(const std::string& name);
    engine::RectTransform* GetRectTransform() const;

    void Awake() override { InitComponents(); }
    void OnEnable() override { CreatByName(); }
    void OnDisable() override { ResetUI(); }
    void OnDrag(engine::PointerEventData& data) override {
        if (IsCanDray) DragModel(data);
    }

    void InitComponents();
    void SetModel(const std::string& abName, const std::string& model);
    void SetPos(engine::Vector3 vec);
    void SetModelObj(engine::SceneObject* obj);
    void CreatByName();
    void BuildCameraWithRawImage();
    void LoadCallBack(engine::SceneObject* obj);
    void InitAnim(engine::Transform* model);
    void DragModel(engine::PointerEventData& eventData);
    void ResetUI();

private:
    std::string modelname_;
    std::string modelold_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~UI3DModel() override { *alive_ = false; }
};
