#include "launch/launch_scene.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "launch/loading_ui.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;

SceneObject* Node(const char* name, SceneObject* parent, bool active = true) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetActive(active);
    return o;
}

engine::RectTransform* Place(SceneObject* o) {
    auto* rt = o->GetComponent<engine::RectTransform>();
    return rt ? rt : o->AddComponent<engine::RectTransform>();
}

// Hangs `o` on its parent between the anchors, `size` beyond their span, the pivot `offset`
// from the anchor point.
void Place(SceneObject* o, Vector2 anchorMin, Vector2 anchorMax, Vector2 size, Vector2 offset = {}) {
    engine::RectTransform* rt = Place(o);
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->sizeDelta = size;
    rt->anchoredPosition = offset;
}

void Fill(SceneObject* o) { Place(o)->Stretch(); }

engine::Image* Panel(SceneObject* o, const Color& color) {
    auto* image = o->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

engine::Text* Label(const char* name, SceneObject* parent, const char* text, int fontSize = 28,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
    SceneObject* o = Node(name, parent);
    auto* t = o->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = fontSize;
    t->alignment = alignment;
    t->raycastTarget = false;  // labels let the pointer through to their buttons
    Fill(o);
    return t;
}

engine::Button* Button(const char* name, SceneObject* parent, const char* caption, const Color& color, float x) {
    SceneObject* o = Node(name, parent);
    Panel(o, color);
    Place(o, {0.5f, 0}, {0.5f, 0}, {200, 72}, {x, 70});
    Label("Text", o, caption, 30);
    return o->AddComponent<engine::Button>();
}

}  // namespace

// The screen is laid out on a 720 x 1280 portrait canvas: the backdrop and the background
// picture over the whole of it, the dialog panel in the middle with its message, sizes and
// buttons, the progress bar near the bottom with the percent above it and the speed line
// below, and the intro's black-to-white layer with its text on top of everything.
LoadingUI* BuildLaunchScreen(bool skipIntro) {
    SceneObject* canvas = Node("CanvasShow", nullptr);
    auto* c = canvas->AddComponent<engine::Canvas>();
    c->sortingOrder = 100;  // over the game's own screens while it is still up
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {720, 1280};
    scaler->matchWidthOrHeight = 0.5f;
    // Inactive while the references go in: the screen wakes up complete.
    SceneObject* root = Node("LoadingUI", canvas, false);
    Fill(root);
    auto* ui = root->AddComponent<LoadingUI>();
    ui->skipIntro = skipIntro;

    ui->frame = Node("frame", root);
    Fill(ui->frame.Get());
    Panel(ui->frame.Get(), Color{0.07f, 0.09f, 0.14f});
    ui->bg2 = Node("bg2", root);
    Fill(ui->bg2.Get());
    // Shown once the background picture is in (an empty raw image would be a white sheet).
    ui->bg2->AddComponent<engine::RawImage>()->SetEnabled(false);

    SceneObject* center = Node("uiCenter", root);
    ui->uiCenter = center;
    Place(center, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 380});
    Panel(center, Color{0.16f, 0.2f, 0.28f, 0.95f});
    const char* panels[] = {"正在检查更新…", "发现新的资源，是否更新？", "更新未能完成，请重试",
                            "发现新版本，请安装新的安装包", "发现新版本，是否前往下载？"};
    for (int i = 0; i < 5; ++i) {
        SceneObject* panel = Node(("style" + std::to_string(i + 1)).c_str(), center);
        Fill(panel);
        engine::Text* message = Label("Text", panel, panels[i], 32);
        Place(message->Owner(), {0, 0.62f}, {1, 1}, {-40, 0});
        ui->styles.emplace_back(panel);
    }
    ui->showText = Label("showText", ui->styles[1].Get(), "", 26);
    Place(ui->showText->Owner(), {0, 0.48f}, {1, 0.62f}, {-40, 0});
    ui->curText = Label("curText", ui->styles[1].Get(), "", 24);
    Place(ui->curText->Owner(), {0, 0.36f}, {1, 0.48f}, {-40, 0});
    const Color confirm{0.24f, 0.6f, 0.32f}, cancel{0.45f, 0.47f, 0.52f};
    ui->oneSureBtn = Button("oneSureBtn", center, "确定", confirm, 0);
    SceneObject* pair = Node("btnTrans", center);
    Fill(pair);
    ui->btnTrans = pair;
    ui->sureBtn = Button("sureBtn", pair, "确定", confirm, -130);
    ui->cancelBtn = Button("cancelBtn", pair, "取消", cancel, 130);

    SceneObject* barRoot = Node("barTrans", root);
    ui->barTrans = barRoot;
    Place(barRoot, {0, 0}, {1, 0}, {-100, 28}, {0, 220});
    Panel(barRoot, Color{0.2f, 0.22f, 0.27f});
    SceneObject* barFill = Node("bar", barRoot);
    Fill(barFill);
    ui->bar = Panel(barFill, Color{0.3f, 0.72f, 1.0f});
    ui->bar->SetType(engine::Image::Type::Filled);
    ui->bar->SetFillMethod(engine::Image::FillMethod::Horizontal);
    ui->bar->SetFillAmount(0);
    ui->proText = Label("proText", barRoot, "0%", 26);
    Place(ui->proText->Owner(), {0, 1}, {1, 1}, {0, 44}, {0, 30});
    ui->barText = Label("barText", barRoot, "", 22);
    Place(ui->barText->Owner(), {0, 0}, {1, 0}, {0, 40}, {0, -30});

    ui->bg1 = Node("bg1", root, false);
    Fill(ui->bg1.Get());
    Panel(ui->bg1.Get(), Color::Black());
    ui->healthyText = Label("healthyText", root,
                            "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。"
                            "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。",
                            24);
    Place(ui->healthyText->Owner(), {0, 0}, {1, 0}, {-80, 120}, {0, 140});
    ui->healthyText->SetColor(Color{0.25f, 0.25f, 0.25f, 0});

    root->SetActive(true);
    // Pointer events for the screen's buttons; the scene's, so it goes with the scene.
    Node("EventSystem", nullptr)->AddComponent<engine::EventSystem>();
    return ui;
}

void ReleaseLaunchScreen() {
    if (LoadingUI* ui = engine::FindObjectOfType<LoadingUI>()) ui->DestroyLauncher();
}

void RegisterLaunchScene(engine::Engine& engine, bool skipIntro) {
    engine.RegisterScene(
        kLaunchSceneName, [skipIntro](engine::Scene&) { BuildLaunchScreen(skipIntro); }, 0);
}
