/*
 * Shows a model in a UI image by rendering it with a pooled camera into a texture. A model arrives
 * either by name, through an asynchronous load that ends in LoadCallBack, or ready-made through
 * SetModelObj; both hang it under the camera. InitComponents must run first, since it finds the
 * pool and the image the other steps depend on. ResetUI gives the camera back and drops the model
 * and texture, after which the same name can be loaded again.
 */
#include "ui/ui_3d_model.h"

#include "engine/core/engine.h"
#include "engine/core/object_pool.h"
#include "engine/core/quaternion.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "resload/res_mgr.h"
#include "util/game_object_util.h"

namespace {
// One loader serves all instances; while it is empty, loading goes through ResMgr.
UI3DModel::Loader& LoaderSlot() {
    static UI3DModel::Loader loader;
    return loader;
}
engine::ObjectPool*& SharedPool() {
    static engine::ObjectPool* pool = nullptr;
    return pool;
}
}  // namespace

void UI3DModel::SetLoader(Loader loader) { LoaderSlot() = std::move(loader); }

engine::RectTransform* UI3DModel::GetRectTransform() const { return GetComponent<engine::RectTransform>(); }

void UI3DModel::InitComponents() {
    if (!SharedPool()) SharedPool() = &engine::ObjectPool::Get(kPoolName);
    rawImage = GetComponent<engine::RawImage>();
    // The image stays hidden until BuildCameraWithRawImage has a texture for it.
    if (rawImage) rawImage->SetEnabled(false);
}

void UI3DModel::SetModel(const std::string& abName, const std::string& model) {
    ModelABName = abName;
    SetModelName(model);
}

void UI3DModel::SetModelName(const std::string& name) {
    modelname_ = name;
    // On an inactive object the name is only stored, and no load starts here.
    if (Owner() && Owner()->ActiveInHierarchy()) CreatByName();
}

void UI3DModel::SetPos(engine::Vector3 vec) {
    ModelPos = vec;
    if (modelTran) modelTran->SetLocalPosition(vec);
}

void UI3DModel::CreatByName() {
    if (!Owner()->ActiveSelf() || !rawImage || modelname_.empty()) return;
    BuildCameraWithRawImage();
    if (modelname_ == modelold_) return;
    // Recorded before the load finishes, so asking for the same name again meanwhile does not
    // start a second load.
    modelold_ = modelname_;
    if (rtCamera) GameObjectUtil::RemoveAllChildren(rtCamera->Owner());
    // The load may finish after this object is gone. The callback holds its own copy of the shared
    // flag, tests it before touching any member, and destroys a model that no longer has a taker.
    auto alive = alive_;
    auto done = [this, alive](engine::SceneObject* obj) {
        if (*alive) LoadCallBack(obj);
        else if (obj) engine::Destroy(obj);
    };
    if (LoaderSlot()) LoaderSlot()(ModelABName, modelname_, done);
    else ResMgr::Instance()->Load(ModelABName, modelname_, std::function<void(engine::SceneObject*)>(done));
}

void UI3DModel::BuildCameraWithRawImage() {
    // Camera and texture are made once and kept until ResetUI, so the texture keeps the size the
    // rectangle had at that moment.
    if (!rtCamera) {
        engine::SceneObject* o = SharedPool() ? SharedPool()->Spawn(kCameraName) : nullptr;
        if (!o) return;
        o->SetName(Owner()->Name() + "To2DCamera");
        rtCamera = o->GetComponent<engine::Camera>();
        // A spawned object may already carry a camera, so one is added only when it has none.
        if (!rtCamera) rtCamera = o->AddComponent<engine::Camera>();
        const engine::Vector2 size = GetRectTransform() ? GetRectTransform()->Size() : engine::Vector2{1, 1};
        renderTexture =
            std::make_shared<engine::RenderTexture>(static_cast<int>(size.x), static_cast<int>(size.y), 24, 4);
        rtCamera->targetTexture = renderTexture;
        if (rawImage) {
            rawImage->SetEnabled(true);
            rawImage->SetTexture(renderTexture);
        }
    }
    // Set on each call, even with an existing camera, so changed settings apply with the next
    // model.
    rtCamera->orthographic = IsUIEffect;
    if (IsUIEffect) rtCamera->orthographicSize = CameraSize;
}

void UI3DModel::LoadCallBack(engine::SceneObject* obj) {
    // The previous model goes even when the load failed, which leaves the view empty.
    if (modelTran) engine::Destroy(modelTran->Owner());
    modelTran = {};
    if (!obj) return;
    // ResetUI may have returned the camera while the load was running; the model then has nowhere
    // to go.
    if (!rtCamera) {
        engine::Destroy(obj);
        return;
    }
    // Parented without keeping its world placement, so ModelPos and ModelRotation are relative to
    // the camera.
    obj->GetTransform()->SetParent(rtCamera->GetTransform(), false);
    obj->GetTransform()->SetLocalPosition(ModelPos);
    obj->GetTransform()->SetLocalEulerAngles(ModelRotation);
    modelTran = obj->GetTransform();
    if (IsInitAnim) InitAnim(obj->GetTransform());
}

void UI3DModel::InitAnim(engine::Transform* model) {
    // The model's state machine takes the trigger as a message, as animation events come.
    if (model) model->Owner()->SendMessage("SetTrigger", "show");
}

// Takes over the given object: the next model or ResetUI destroys it. With no camera or a null
// object the current model stays.
void UI3DModel::SetModelObj(engine::SceneObject* obj) {
    BuildCameraWithRawImage();
    if (!rtCamera || !obj) return;
    GameObjectUtil::RemoveAllChildren(rtCamera->Owner());
    if (modelTran) engine::Destroy(modelTran->Owner());
    obj->GetTransform()->SetParent(rtCamera->GetTransform(), false);
    obj->GetTransform()->SetLocalPosition(ModelPos);
    obj->GetTransform()->SetLocalEulerAngles(ModelRotation);
    modelTran = obj->GetTransform();
}

void UI3DModel::DragModel(engine::PointerEventData& eventData) {
    if (!modelTran) return;
    // About the downward axis, in world space: a drag to the right turns the model left.
    const engine::Quaternion turn = engine::Quaternion::AngleAxis(eventData.delta.x, {0, -1, 0});
    modelTran->SetRotation(turn * modelTran->Rotation());
}

void UI3DModel::ResetUI() {
    // The model hangs under the camera, so it is destroyed before the camera goes back to the pool
    // for others to use.
    if (modelTran) engine::Destroy(modelTran->Owner());
    modelTran = {};
    if (rtCamera) {
        // The pooled camera must not keep this widget's texture as its target.
        rtCamera->targetTexture.reset();
        if (SharedPool()) SharedPool()->Despawn(rtCamera->Owner());
        rtCamera = {};
    }
    renderTexture.reset();
    if (rawImage) {
        rawImage->SetTexture(nullptr);
        rawImage->SetEnabled(false);
    }
    // Without this, CreatByName would take the same name for already loaded and return early.
    modelold_.clear();
}
