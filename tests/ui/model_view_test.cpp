// The model view: a pooled camera rendering into a texture the image's size, loads only when
// the name changes, a fresh load after disable and enable, and the drag spin.
#include <string>
#include <vector>

#include "engine/core/object_pool.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/raw_image.h"
#include "ui/ui_3d_model.h"
#include "ui_fixture.h"

namespace {

using engine::SceneObject;

class ModelViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        engine::ObjectPool::ResetAll();
        engine::ObjectPool::Get(UI3DModel::kPoolName).SetFactory(UI3DModel::kCameraName, [] {
            SceneObject* o = SceneObject::Create("Camera2D");
            o->AddComponent<engine::Camera>();
            return o;
        });
        UI3DModel::SetLoader([this](const std::string& ab, const std::string& name, auto done) {
            loads.push_back(ab + "/" + name);
            done(SceneObject::Create(name));
        });
    }
    void TearDown() override {
        UI3DModel::SetLoader({});
        UiTest::TearDown();
        engine::ObjectPool::ResetAll();
    }
    std::vector<std::string> loads;
};

TEST_F(ModelViewTest, ShowsAModelThroughAPooledCameraAndReloadsOnlyWhenItMust) {
    SceneObject* o = Make("hero", {0, 0, 200.7f, 100});
    auto* raw = o->AddComponent<engine::RawImage>();
    auto* view = o->AddComponent<UI3DModel>();
    EXPECT_FALSE(raw->Enabled());
    view->SetPos({1, 2, 3});  // before any model: kept for the next
    view->SetModel("models/hero", "Rabbit");
    ASSERT_EQ(loads, (std::vector<std::string>{"models/hero/Rabbit"}));
    ASSERT_TRUE(view->rtCamera);
    EXPECT_EQ(view->rtCamera->Owner()->Name(), "heroTo2DCamera");
    EXPECT_EQ(view->renderTexture->Width(), 200);
    EXPECT_EQ(view->renderTexture->Height(), 100);
    EXPECT_EQ(raw->GetTexture(), view->renderTexture);
    EXPECT_TRUE(raw->Enabled());
    EXPECT_FALSE(view->rtCamera->orthographic);
    ASSERT_TRUE(view->modelTran);
    EXPECT_EQ(view->modelTran->Parent(), view->rtCamera->GetTransform());
    EXPECT_EQ(view->modelTran->LocalPosition(), (engine::Vector3{1, 2, 3}));

    view->SetModelName("Rabbit");  // the same name: no second load
    EXPECT_EQ(loads.size(), 1u);

    view->SetEnabled(false);  // everything back to the pool
    EXPECT_FALSE(view->rtCamera);
    EXPECT_FALSE(raw->Enabled());
    EXPECT_EQ(engine::ObjectPool::Get(UI3DModel::kPoolName).PooledCount(UI3DModel::kCameraName), 1);
    view->SetEnabled(true);  // the same name loads again, on the pooled camera
    EXPECT_EQ(loads.size(), 2u);
    EXPECT_EQ(engine::ObjectPool::Get(UI3DModel::kPoolName).PooledCount(UI3DModel::kCameraName), 0);

    o->SetActive(false);
    view->SetModelName("Fox");  // inactive: only stored
    EXPECT_EQ(loads.size(), 2u);
    o->SetActive(true);
    EXPECT_EQ(loads.back(), "models/hero/Fox");

    view->IsUIEffect = true;
    view->CameraSize = 7;
    view->BuildCameraWithRawImage();
    EXPECT_TRUE(view->rtCamera->orthographic);
    EXPECT_EQ(view->rtCamera->orthographicSize, 7);

    view->IsCanDray = true;
    engine::PointerEventData drag;
    drag.delta = {30, 5};
    view->OnDrag(drag);
    EXPECT_NEAR(view->modelTran->EulerAngles().y, 330, 0.01f);
}

}  // namespace
